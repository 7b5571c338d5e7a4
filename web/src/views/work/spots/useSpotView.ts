// What the panel and the screen share: the stored filter (each keeps its own
// copy while mounted), the answer and its marks, the arranged spots and the
// two-click question before a spot replaces a filled entry.
import { useEffect, useMemo, useRef, useState } from 'react';

import {
  arrangeSpots,
  readSpotFilter,
  spotKey,
  spotKind,
  spotSources,
  storeSpotFilter,
  type Spot,
  type SpotFilter,
  type SpotKind,
} from './spotLogic';
import { shownSpots, useHeardSpots, useSpotMarks } from './useSpots';

export const REPLACE_ASK_MS = 4_000;

export interface SpotViewProps {
  programs: readonly string[];
  version: number;
  entryCall: string;
  // true when the work screen took the spot
  onPick: (spot: Spot, confirmed: boolean) => boolean;
  radioBand: string;
}

export function useSpotView(props: SpotViewProps) {
  const { programs, version, radioBand } = props;
  const sources = useMemo(() => spotSources(programs), [programs]);
  const [filter, setFilterState] = useState<SpotFilter>(readSpotFilter);
  const setFilter = (f: SpotFilter) => {
    setFilterState(f);
    try {
      storeSpotFilter(f);
    } catch {
      // a full or refused storage keeps the filter for this page only
    }
  };
  const heard = useHeardSpots(sources);
  const spots = useMemo(() => shownSpots(heard.answer, programs), [heard.answer, programs]);
  const marks = useSpotMarks(spots, programs, version);
  // ages count from the answer's time: a spot without an answer has none
  const now = heard.answer?.at ?? 0;
  const kinds = useMemo(() => {
    const m = new Map<string, SpotKind>();
    for (const s of spots) m.set(spotKey(s), spotKind(s, marks.get(spotKey(s)), now));
    return m;
  }, [spots, marks, now]);
  const arranged = useMemo(() => arrangeSpots(spots, kinds, filter, radioBand), [spots, kinds, filter, radioBand]);
  const marked = spots.some((s) => marks.has(spotKey(s)));

  const [asking, setAsking] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const pick = (spot: Spot) => {
    const key = spotKey(spot);
    const taken = props.onPick(spot, asking === key);
    clearTimeout(timer.current);
    if (taken) {
      setAsking(null);
      return;
    }
    setAsking(key);
    timer.current = setTimeout(() => setAsking(null), REPLACE_ASK_MS);
  };
  return { sources, filter, setFilter, heard, spots, marks, kinds, arranged, marked, asking, pick };
}
