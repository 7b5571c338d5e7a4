// The catalog summaries the reference inputs read (longest code and a
// sample per program), asked once per page and dropped when a catalog is
// loaded, so that every input reads them again.
import { desktopRequest } from '../../bridge';
import type { Summary } from '../../generated/records';

export type CodeLengths = Map<string, { chars: number; sample: string }>;

// A row of another shape than the back end writes is passed over.
type CatalogRow = Partial<Pick<Summary, 'program' | 'longest' | 'sample'>> | null;

let lengths: Promise<CodeLengths> | undefined;
const resetListeners = new Set<() => void>();

// Asked once per page; a failed request reads as no catalogs at all.
export function catalogCodeLengths(): Promise<CodeLengths> {
  lengths ??= desktopRequest({ command: 'catalogs' }).then(
    (rows) => {
      const map: CodeLengths = new Map();
      for (const row of Array.isArray(rows) ? (rows as CatalogRow[]) : []) {
        if (row?.program && row.longest) map.set(row.program.toUpperCase(), { chars: row.longest, sample: row.sample ?? '' });
      }
      return map;
    },
    () => new Map(),
  );
  return lengths;
}

export function resetCatalogCodeLengths(): void {
  lengths = undefined;
  for (const listener of resetListeners) listener();
}

export function onCatalogReset(listener: () => void): () => void {
  resetListeners.add(listener);
  return () => resetListeners.delete(listener);
}

// For tests: the state a fresh page load starts with.
export function resetCatalogsForTest(): void {
  lengths = undefined;
  resetListeners.clear();
}
