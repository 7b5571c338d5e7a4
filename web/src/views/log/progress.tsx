// The back end's progress while it signs and stores many contacts, as one
// bar that never moves back, even when a stage reports again from zero.
import { useCallback, useEffect, useState } from 'react';

import { listenProgress, type Progress } from '../../bridge';
import { formatNumber, translate } from '../../i18n';

const STAGES: Record<string, readonly [number, number, string]> = {
  sign: [0, 0.55, 'Podpisywanie łączności'],
  verify: [0.55, 0.05, 'Sprawdzanie dziennika'],
  save: [0.6, 0.4, 'Zapisywanie'],
};

// Where a progress payload puts the one bar, from 0 to 1.
export function progressValue(p: Progress | null): number {
  const stage = p ? STAGES[p.stage] : undefined;
  if (!p || !stage) return 0;
  return stage[0] + stage[1] * (p.total > 0 ? Math.min(1, p.done / p.total) : 1);
}

export function useChangeProgress() {
  const [progress, setProgress] = useState<Progress | null>(null);
  const [bar, setBar] = useState(0);

  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let gone = false;
    listenProgress((p) => {
      setProgress(p);
      setBar((b) => Math.max(b, progressValue(p)));
    }).then(
      (u) => (gone ? u() : (unlisten = u)),
      () => {},
    );
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);

  const reset = useCallback(() => {
    setProgress(null);
    setBar(0);
  }, []);

  return { progress, bar, reset };
}

export function ChangeProgressBar(props: { progress: Progress | null; bar: number }) {
  const { progress } = props;
  const stage = progress ? STAGES[progress.stage] : undefined;
  const label = stage ? translate(stage[2]) : translate('Przygotowanie…');
  return (
    <div className="import-progress">
      <progress max={1} value={props.bar} aria-label={label} />
      <span>
        {label}
        {progress && progress.total > 0 && ` ${formatNumber(progress.done)} / ${formatNumber(progress.total)}`}
      </span>
    </div>
  );
}
