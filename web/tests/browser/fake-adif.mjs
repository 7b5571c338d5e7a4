// ADIF as the fake services of the browser suite read and write it, on its
// own and not with the back end's code: <NAME:length[:type]>value ... <eor>.

// The records of ADIF text after its header (when it has one), each as an
// object of upper-case field names.
export function readAdifRecords(text) {
  const header = /<eoh>/i.exec(text);
  const body = header ? text.slice(header.index + header[0].length) : text;
  const records = [];
  let fields = {};
  const tag = /<([^:>]+)(?::(\d+)(?::[^>]*)?)?>/g;
  let m;
  while ((m = tag.exec(body))) {
    if (m[2] === undefined) {
      if (m[1].toUpperCase() === 'EOR') {
        records.push(fields);
        fields = {};
      }
      continue;
    }
    const length = Number(m[2]);
    fields[m[1].toUpperCase()] = body.slice(tag.lastIndex, tag.lastIndex + length);
    tag.lastIndex += length;
  }
  if (Object.keys(fields).length > 0) records.push(fields);
  return records;
}

// One record; the lengths count UTF-8 bytes.
export const adifRecord = (fields) =>
  Object.entries(fields)
    .map(([name, value]) => `<${name}:${Buffer.byteLength(value, 'utf8')}>${value}`)
    .join('') + '<eor>\n';
