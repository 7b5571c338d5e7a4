// Reference patterns run without backtracking: the same answers as the
// browser's RegExp on the syntax packs use, patterns that make a
// backtracking matcher run for ages answered at once, and a step budget that
// stops the rest with a refusal said aloud instead of a judgement.
import { afterEach, describe, expect, it } from 'vitest';

import { reloadLanguageForTest, translate } from '../../../i18n';
import { compileReferencePattern } from './referencePattern';
import { unjudgedCodes, unusualCodes } from './fields';

afterEach(() => {
  localStorage.removeItem('korvale.language');
  reloadLanguageForTest();
});

describe('compileReferencePattern', () => {
  const agree: [string, string[]][] = [
    ['^(?:AB|CD)-[0-9]{4}$', ['AB-1234', 'CD-0000', 'AB-123', 'EF-1234', 'AB-12345', '']],
    ['^[A-Z0-9]{1,4}-[0-9]{4,5}$', ['US-1234', 'SP-12345', 'USAXX-1234', 'US-123', 'us-1234']],
    ['^\\d+$', ['0', '123', '12a', '']],
    ['^[^,\\s]+$', ['ABC', 'A,B', 'A B', '']],
    ['^\\w\\W\\S\\s.$', ['a-b x', 'ab b x', 'a-b \n']],
    ['^(A|AB)(C|BCD)$', ['ABCD', 'AC', 'ABC', 'ABD']],
    ['^A*?B+?C??$', ['B', 'AABBC', 'C', 'AACC']],
    ['^\\bX\\B.$|^Y{2,}$', ['XZ', 'X-', 'YY', 'YYYY', 'Y']],
    ['^[\\x41-\\u0043\\-]{2}$', ['AB', 'C-', 'AD']],
    ['^(?:(a*)*)+b$', ['b', 'aab', 'aaa']],
    ['^\\u{1F600}?Z$', ['Z', '\u{1F600}Z', '\u{1F601}Z']],
  ];
  it.each(agree)('%s answers as RegExp does', (source, texts) => {
    const pattern = compileReferencePattern(source);
    expect(pattern).not.toBeNull();
    for (const text of texts) expect([text, pattern!.test(text)]).toEqual([text, new RegExp(source, 'u').test(text)]);
  });

  it.each([
    ['^(a+)+$', 'a'.repeat(30_000) + 'b', 'aaa'],
    ['^(a|a)*$', 'a'.repeat(30_000) + 'b', 'aaa'],
    ['^(a|aa)+$', 'a'.repeat(30_000) + '!', 'aaa'],
    ['^(?:a*)*b$', 'a'.repeat(30_000), 'aab'],
  ])('%s refuses a long text that does not match, without backtracking', (source, long, short) => {
    const pattern = compileReferencePattern(source)!;
    expect(pattern.run(long)).toBe('no-match');
    expect(pattern.run(short)).toBe('match');
  });

  it('stops at its step budget and says so instead of judging', () => {
    const pattern = compileReferencePattern('^(?:A?){5000}$')!;
    const long = 'A'.repeat(400);
    expect(pattern.run('AAA')).toBe('match');
    expect(pattern.run(long)).toBe('budget');
    expect(pattern.test(long)).toBe(true);
    expect(unusualCodes([long, 'abc'], '', pattern)).toEqual(['abc']);
    expect(unjudgedCodes([long, 'abc'], '', pattern)).toEqual([long]);
    const text = 'Wzorzec programu jest zbyt złożony, by sprawdzić kod {0}';
    localStorage.setItem('korvale.language', 'pl');
    reloadLanguageForTest();
    expect(translate(text, { 0: 'X' })).toBe('Wzorzec programu jest zbyt złożony, by sprawdzić kod X');
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    expect(translate(text, { 0: 'X' })).toBe("The program's pattern is too complex to check the code X");
  });

  it.each([
    ['([', 'does not compile'],
    ['^(?=A)A$', 'look-ahead'],
    ['^(a)\\1$', 'back-reference'],
    ['^((a{100}){100}){100}$', 'repetition written out past the size budget'],
  ])('%s is not run (%s)', (source) => {
    expect(compileReferencePattern(source)).toBeNull();
  });
});
