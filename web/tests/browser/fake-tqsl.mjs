// A stand-in for ARRL's TQSL program for the browser suite: a shell script
// named tqsl in a folder of its own (put first on PATH), and the station
// data file TQSL keeps its station locations in (found through TQSLDIR).
// Each run appends its arguments, one per line, and a copy of the file it
// was given to the folder, and ends with the exit code written to `exitWith`
// (0 when none is).
//
//   const tqsl = makeFakeTqsl([{ name: 'Home', call: 'SP5ME' }]);
//   const host = await startHost({ env: tqsl.env });
//   ... tqsl.runs() -> [{ args: [...], adif: '...' }] ...
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const escapeXml = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// { folder, program, env, runs(), exitWith(code, stderr), remove() }.
export function makeFakeTqsl(locations) {
  const folder = mkdtempSync(join(tmpdir(), 'korvale-tqsl-'));
  const program = join(folder, 'tqsl');
  writeFileSync(
    join(folder, 'station_data'),
    `<StationDataFile>\n${locations
      .map((l) => `<StationData name="${escapeXml(l.name)}">\n<CALL>${escapeXml(l.call)}</CALL>\n<DXCC>269</DXCC>\n</StationData>\n`)
      .join('')}</StationDataFile>\n`,
  );
  writeFileSync(
    program,
    [
      '#!/bin/sh',
      `dir='${folder}'`,
      'n=$(ls "$dir" | grep -c "^run-")',
      'run="$dir/run-$(printf %03d $((n + 1)))"',
      'for a in "$@"; do printf "%s\\n" "$a"; done > "$run.args"',
      'for a in "$@"; do last="$a"; done',
      'cp "$last" "$run.adi"',
      '[ -f "$dir/stderr" ] && cat "$dir/stderr" >&2',
      'exit $(cat "$dir/exit" 2>/dev/null || echo 0)',
      '',
    ].join('\n'),
  );
  chmodSync(program, 0o755);
  return {
    folder,
    program,
    env: { TQSLDIR: folder, PATH: `${folder}:${process.env.PATH}` },
    runs: () =>
      readdirSync(folder)
        .filter((f) => /^run-\d+\.args$/.test(f))
        .sort()
        .map((f) => {
          const adi = join(folder, f.replace('.args', '.adi'));
          return {
            args: readFileSync(join(folder, f), 'utf8').split('\n').slice(0, -1),
            adif: existsSync(adi) ? readFileSync(adi, 'utf8') : '',
          };
        }),
    // The next runs end with `code`, writing `stderr` to standard error.
    exitWith(code, stderr = '') {
      writeFileSync(join(folder, 'exit'), String(code));
      writeFileSync(join(folder, 'stderr'), stderr);
    },
    remove: () => rmSync(folder, { recursive: true, force: true }),
  };
}
