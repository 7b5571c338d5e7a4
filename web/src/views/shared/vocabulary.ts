// MHz texts, bands and submodes after the back end's vocabulary: one set for
// the station belt, the entry line and the contact editor. Pinned by
// vocabulary.test.ts and the work screen's workLogic.test.ts.
import { useEffect, useState } from 'react';

import { readVocabulary, type VocabularyAnswer } from '../../bridge/work';
import type { Band } from '../../generated/records';

export type VocabularyBand = Band;
// What the screens hold: the reply, or the empty lists a refusal reads as.
export type Vocabulary = VocabularyAnswer;

// Whole Hz of "14.074", "14,074" or the dotted "14.074.5" (its second point
// dropped); null for anything else.
export function parseMhz(text: string): number | null {
  let t = text.trim().replace(',', '.');
  if (/^\d+\.\d{3}\.\d{1,3}$/.test(t)) {
    const second = t.lastIndexOf('.');
    t = t.slice(0, second) + t.slice(second + 1);
  }
  const m = /^(\d+)(?:\.(\d*))?$/.exec(t);
  if (!m) return null;
  const decimals = (m[2] ?? '').padEnd(6, '0').slice(0, 6);
  return Number(m[1]) * 1_000_000 + Number(decimals);
}

export function formatMhz(hz: number): string {
  const whole = Math.floor(hz / 1_000_000);
  let decimals = String(hz % 1_000_000)
    .padStart(6, '0')
    .replace(/0+$/, '');
  decimals = decimals.padEnd(3, '0');
  return `${whole}.${decimals}`;
}

export function formatMhzDotted(hz: number): string {
  const whole = Math.floor(hz / 1_000_000);
  const six = String(hz % 1_000_000).padStart(6, '0');
  return `${whole}.${six.slice(0, 3)}.${six.slice(3, 5)}`;
}

export function bandOfFrequency(hz: number, bands: readonly VocabularyBand[]): string {
  return bands.find((b) => b.low_hz <= hz && hz <= b.high_hz)?.name ?? '';
}

export function frequencyInBand(hz: number, band: string, bands: readonly VocabularyBand[]): boolean {
  const b = bands.find((x) => x.name.toLowerCase() === band.toLowerCase());
  return !!b && b.low_hz <= hz && hz <= b.high_hz;
}

const sameBand = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

// The sideband an SSB contact takes on a known band; empty otherwise.
export function automaticSideband(mode: string, band: string, vocabulary: Vocabulary): string {
  if (mode.trim().toUpperCase() !== 'SSB' || !vocabulary.bands.some((b) => sameBand(b.name, band))) return '';
  return (vocabulary.lower_sideband_bands ?? []).some((b) => sameBand(b, band)) ? 'LSB' : 'USB';
}

// A submode chosen by hand stays while the new mode has it; one that only
// followed the old band gives way to the new band's sideband.
export function submodeAfter(
  submode: string,
  before: { band: string; mode: string },
  after: { band: string; mode: string },
  vocabulary: Vocabulary,
): string {
  const listed = vocabulary.submodes?.[after.mode.trim().toUpperCase()] ?? [];
  const automatic = automaticSideband(before.mode, before.band, vocabulary);
  if (submode && submode !== automatic && listed.includes(submode)) return submode;
  return automaticSideband(after.mode, after.band, vocabulary);
}

// Empty lists until the answer arrives. A refusal (the logbook may still be
// opening) is asked again, less and less often, until bands arrive.
export function useVocabulary(): Vocabulary {
  const [vocabulary, setVocabulary] = useState<Vocabulary>({ bands: [], modes: [] });
  useEffect(() => {
    let gone = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = (wait: number) =>
      readVocabulary().then((v) => {
        if (gone) return;
        setVocabulary(v);
        if (v.bands.length === 0) timer = setTimeout(() => ask(Math.min(wait * 2, 8000)), wait);
      });
    void ask(500);
    return () => {
      gone = true;
      clearTimeout(timer);
    };
  }, []);
  return vocabulary;
}
