// Reference patterns of rule packs, run without backtracking: a pack shared
// by someone else must not be able to stall the entry form with a pattern
// such as ^(a+)+$. The pattern is compiled into a state machine and the text
// is read once, every live state advanced together, so the work grows with
// the text times the pattern, never exponentially; a step budget bounds even
// that, and a pattern whose counted repetitions blow it up is not run at all.
//
// The syntax is what the back end's checks admit and the browser's RegExp
// with the u flag also compiles: literals, ., ^ and $, groups (plain and
// (?:)), alternation, * + ? {n} {n,} {n,m} (lazy forms too: the answer is
// the same), classes with ranges and negation, \d \w \s and their negations,
// \b \B, and character escapes. Anything else is not run.

export type PatternVerdict = 'match' | 'no-match' | 'budget';

export interface ReferencePattern {
  source: string;
  // Whether the text holds a match; 'budget' when the step budget ran out.
  run(text: string): PatternVerdict;
  test(text: string): boolean; // a run out of budget does not judge: true
}

// A test of one code point.
type CharTest = (cp: number) => boolean;

type Node =
  | { kind: 'char'; test: CharTest; single?: number }
  | { kind: 'assert'; what: 'start' | 'end' | 'word' | 'not-word' }
  | { kind: 'seq'; items: Node[] }
  | { kind: 'alt'; options: Node[] }
  | { kind: 'repeat'; item: Node; min: number; max: number };

type Inst =
  | { op: 'char'; test: CharTest }
  | { op: 'assert'; what: 'start' | 'end' | 'word' | 'not-word' }
  | { op: 'split'; a: number; b: number }
  | { op: 'jump'; to: number }
  | { op: 'match' };

export const PATTERN_STEP_BUDGET = 1_000_000;
export const PATTERN_SIZE_BUDGET = 20_000;

class Unsupported extends Error {}

const isWord = (cp: number) => (cp >= 0x30 && cp <= 0x39) || (cp >= 0x41 && cp <= 0x5a) || (cp >= 0x61 && cp <= 0x7a) || cp === 0x5f;
const isDigit = (cp: number) => cp >= 0x30 && cp <= 0x39;
// White space as the browser's \s has it.
const isSpace = (cp: number) => /\s/u.test(String.fromCodePoint(cp));
const isLineEnd = (cp: number) => cp === 0x0a || cp === 0x0d || cp === 0x2028 || cp === 0x2029;

const SYNTAX = '^$\\.*+?()[]{}|/';

class Parser {
  private i = 0;
  private readonly cps: number[];
  constructor(source: string) {
    this.cps = Array.from(source, (c) => c.codePointAt(0) ?? 0);
  }
  private peek(): number | undefined {
    return this.cps[this.i];
  }
  private at(ch: string): boolean {
    return this.cps[this.i] === ch.codePointAt(0);
  }
  private take(ch: string): boolean {
    if (!this.at(ch)) return false;
    this.i++;
    return true;
  }

  parse(): Node {
    const node = this.alternation();
    if (this.i !== this.cps.length) throw new Unsupported();
    return node;
  }

  private alternation(): Node {
    const options = [this.sequence()];
    while (this.take('|')) options.push(this.sequence());
    return options.length === 1 ? options[0] : { kind: 'alt', options };
  }

  private sequence(): Node {
    const items: Node[] = [];
    while (this.i < this.cps.length && !this.at('|') && !this.at(')')) {
      const atom = this.atom();
      items.push(this.quantified(atom));
    }
    return { kind: 'seq', items };
  }

  private quantified(atom: Node): Node {
    let min: number;
    let max: number;
    if (this.take('*')) [min, max] = [0, Infinity];
    else if (this.take('+')) [min, max] = [1, Infinity];
    else if (this.take('?')) [min, max] = [0, 1];
    else if (this.at('{')) [min, max] = this.counted();
    else return atom;
    if (atom.kind === 'assert') throw new Unsupported();
    this.take('?'); // lazy: the same answer
    if ('*+?{'.includes(String.fromCodePoint(this.peek() ?? 0)) && this.peek() !== undefined) throw new Unsupported();
    return { kind: 'repeat', item: atom, min, max };
  }

  private number(): number | null {
    const start = this.i;
    let n = 0;
    while (this.peek() !== undefined && isDigit(this.peek()!)) n = n * 10 + (this.cps[this.i++] - 0x30);
    return this.i > start ? n : null;
  }

  private counted(): [number, number] {
    this.i++; // {
    const min = this.number();
    if (min === null) throw new Unsupported();
    let max = min;
    if (this.take(',')) max = this.number() ?? Infinity;
    if (!this.take('}') || max < min) throw new Unsupported();
    return [min, max];
  }

  private atom(): Node {
    const cp = this.cps[this.i++];
    const ch = String.fromCodePoint(cp);
    switch (ch) {
      case '(': {
        if (this.take('?') && !this.take(':')) throw new Unsupported();
        const inner = this.alternation();
        if (!this.take(')')) throw new Unsupported();
        return inner;
      }
      case '[':
        return { kind: 'char', test: this.klass() };
      case '.':
        return { kind: 'char', test: (c) => !isLineEnd(c) };
      case '^':
        return { kind: 'assert', what: 'start' };
      case '$':
        return { kind: 'assert', what: 'end' };
      case '\\':
        return this.escape(false);
      case ')':
      case ']':
      case '{':
      case '}':
      case '*':
      case '+':
      case '?':
        throw new Unsupported();
      default:
        return { kind: 'char', test: (c) => c === cp };
    }
  }

  private hex(digits: number): number {
    let v = 0;
    for (let k = 0; k < digits; k++) {
      const d = parseInt(String.fromCodePoint(this.cps[this.i++] ?? 0x20), 16);
      if (Number.isNaN(d)) throw new Unsupported();
      v = v * 16 + d;
    }
    return v;
  }

  // After '\'; in a class the assertions are not allowed.
  private escape(inClass: boolean): Node {
    const cp = this.cps[this.i++];
    if (cp === undefined) throw new Unsupported();
    const ch = String.fromCodePoint(cp);
    const single = (v: number): Node => ({ kind: 'char', test: (c) => c === v, single: v });
    switch (ch) {
      case 'd':
        return { kind: 'char', test: isDigit };
      case 'D':
        return { kind: 'char', test: (c) => !isDigit(c) };
      case 'w':
        return { kind: 'char', test: isWord };
      case 'W':
        return { kind: 'char', test: (c) => !isWord(c) };
      case 's':
        return { kind: 'char', test: isSpace };
      case 'S':
        return { kind: 'char', test: (c) => !isSpace(c) };
      case 'b':
        if (inClass) return single(0x08);
        return { kind: 'assert', what: 'word' };
      case 'B':
        if (inClass) throw new Unsupported();
        return { kind: 'assert', what: 'not-word' };
      case 'n':
        return single(0x0a);
      case 't':
        return single(0x09);
      case 'r':
        return single(0x0d);
      case 'f':
        return single(0x0c);
      case 'v':
        return single(0x0b);
      case 'x':
        return single(this.hex(2));
      case 'u': {
        if (this.take('{')) {
          let v = 0;
          const start = this.i;
          while (!this.at('}')) {
            v = v * 16 + this.hex(1);
            if (v > 0x10ffff) throw new Unsupported();
          }
          if (this.i === start) throw new Unsupported();
          this.i++;
          return single(v);
        }
        return single(this.hex(4));
      }
      default:
        // With the u flag only syntax characters (and - in a class) escape
        // themselves.
        if (SYNTAX.includes(ch) || (inClass && ch === '-')) return single(cp);
        throw new Unsupported();
    }
  }

  private klass(): CharTest {
    const negate = this.take('^');
    const parts: CharTest[] = [];
    for (;;) {
      const cp = this.peek();
      if (cp === undefined) throw new Unsupported();
      if (this.take(']')) break;
      const low = this.classAtom();
      if (this.at('-') && this.cps[this.i + 1] !== undefined && this.cps[this.i + 1] !== 0x5d) {
        this.i++;
        const high = this.classAtom();
        if (low.single === undefined || high.single === undefined || high.single < low.single) throw new Unsupported();
        const [a, b] = [low.single, high.single];
        parts.push((c) => c >= a && c <= b);
      } else {
        parts.push(low.test);
      }
    }
    return negate ? (c) => !parts.some((p) => p(c)) : (c) => parts.some((p) => p(c));
  }

  private classAtom(): { test: CharTest; single?: number } {
    const cp = this.cps[this.i++];
    if (cp === 0x5c) {
      const node = this.escape(true);
      if (node.kind !== 'char') throw new Unsupported();
      return { test: node.test, single: node.single };
    }
    return { test: (c) => c === cp, single: cp };
  }
}

// Thompson's construction, counted repetitions written out.
class Compiler {
  readonly prog: Inst[] = [];
  private emit(inst: Inst): number {
    if (this.prog.length >= PATTERN_SIZE_BUDGET) throw new Unsupported();
    this.prog.push(inst);
    return this.prog.length - 1;
  }
  compile(node: Node): void {
    switch (node.kind) {
      case 'char':
        this.emit({ op: 'char', test: node.test });
        return;
      case 'assert':
        this.emit({ op: 'assert', what: node.what });
        return;
      case 'seq':
        node.items.forEach((n) => this.compile(n));
        return;
      case 'alt': {
        const jumps: number[] = [];
        node.options.forEach((option, k) => {
          if (k < node.options.length - 1) {
            const split = this.emit({ op: 'split', a: 0, b: 0 });
            (this.prog[split] as { a: number }).a = this.prog.length;
            this.compile(option);
            jumps.push(this.emit({ op: 'jump', to: 0 }));
            (this.prog[split] as { b: number }).b = this.prog.length;
          } else {
            this.compile(option);
          }
        });
        for (const j of jumps) (this.prog[j] as { to: number }).to = this.prog.length;
        return;
      }
      case 'repeat': {
        for (let k = 0; k < node.min; k++) this.compile(node.item);
        if (node.max === Infinity) {
          const split = this.emit({ op: 'split', a: 0, b: 0 });
          (this.prog[split] as { a: number }).a = this.prog.length;
          this.compile(node.item);
          this.emit({ op: 'jump', to: split });
          (this.prog[split] as { b: number }).b = this.prog.length;
          return;
        }
        const splits: number[] = [];
        for (let k = node.min; k < node.max; k++) {
          const split = this.emit({ op: 'split', a: 0, b: 0 });
          (this.prog[split] as { a: number }).a = this.prog.length;
          splits.push(split);
          this.compile(node.item);
        }
        for (const s of splits) (this.prog[s] as { b: number }).b = this.prog.length;
      }
    }
  }
}

function runProgram(prog: Inst[], text: string): PatternVerdict {
  const cps = Array.from(text, (c) => c.codePointAt(0) ?? 0);
  const seen = new Int32Array(prog.length).fill(-1);
  let steps = 0;
  let current: number[] = [];
  let next: number[] = [];
  let generation = 0;
  const wordAt = (pos: number) => pos >= 0 && pos < cps.length && isWord(cps[pos]);
  // Follows the jumps and assertions from pc at pos; true on a match.
  const add = (list: number[], start: number, pos: number): boolean | 'budget' => {
    const stack = [start];
    while (stack.length > 0) {
      const pc = stack.pop()!;
      if (seen[pc] === generation) continue;
      seen[pc] = generation;
      if (++steps > PATTERN_STEP_BUDGET) return 'budget';
      const inst = prog[pc];
      switch (inst.op) {
        case 'match':
          return true;
        case 'jump':
          stack.push(inst.to);
          break;
        case 'split':
          stack.push(inst.b, inst.a);
          break;
        case 'assert': {
          const ok =
            inst.what === 'start'
              ? pos === 0
              : inst.what === 'end'
                ? pos === cps.length
                : (wordAt(pos - 1) !== wordAt(pos)) === (inst.what === 'word');
          if (ok) stack.push(pc + 1);
          break;
        }
        case 'char':
          list.push(pc);
      }
    }
    return false;
  };
  for (let pos = 0; pos <= cps.length; pos++) {
    generation = pos;
    // A match may start anywhere: a fresh thread at every position.
    const started = add(current, 0, pos);
    if (started !== false) return started === true ? 'match' : 'budget';
    if (pos === cps.length) break;
    next = [];
    generation = pos + 1; // the next position's marks, shared with its fresh thread
    for (const pc of current) {
      const inst = prog[pc] as { op: 'char'; test: CharTest };
      if (++steps > PATTERN_STEP_BUDGET) return 'budget';
      if (inst.test(cps[pos])) {
        const r = add(next, pc + 1, pos + 1);
        if (r !== false) return r === true ? 'match' : 'budget';
      }
    }
    current = next;
  }
  return 'no-match';
}

// The pattern ready to run, or null when the browser does not compile it,
// or it uses syntax or repetition counts this matcher does not run.
export function compileReferencePattern(source: string): ReferencePattern | null {
  try {
    new RegExp(source, 'u'); // compiling never runs the pattern
  } catch {
    return null;
  }
  let prog: Inst[];
  try {
    const compiler = new Compiler();
    compiler.compile(new Parser(source).parse());
    compiler.prog.push({ op: 'match' });
    prog = compiler.prog;
  } catch (e) {
    if (e instanceof Unsupported) return null;
    throw e;
  }
  const run = (text: string) => runProgram(prog, text);
  return { source, run, test: (text) => run(text) !== 'no-match' };
}
