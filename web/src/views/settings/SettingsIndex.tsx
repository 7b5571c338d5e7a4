// The index beside the settings: links to the sections, the current one
// marked. A click scrolls to its section and holds the mark there until the
// scrolling settles; otherwise the mark follows what is in view.
import { useEffect, useRef, useState } from 'react';

import { translate } from '../../i18n';
import { currentSection, scrolledToEnd, standsAtSection, type GroupPlan } from './settingsLogic';

const SETTLE_MS = 160;

export function SettingsIndex(props: { groups: readonly GroupPlan[] }) {
  const ids = props.groups.flatMap((g) => g.sections.map((s) => s.id));
  const [current, setCurrent] = useState(ids[0] ?? '');
  const clicked = useRef<string | null>(null);
  const root = useRef<HTMLElement>(null);
  const key = ids.join(' ');

  useEffect(() => {
    const container = root.current?.closest('main') ?? null;
    if (!container || typeof IntersectionObserver === 'undefined') return;
    const shown = new Set<string>();
    // At the end the short last sections never reach the watched band: there
    // every section with a part on the screen counts.
    const onScreen = (id: string) => {
      const box = document.getElementById(id)?.getBoundingClientRect();
      const view = container.getBoundingClientRect();
      return !!box && box.bottom > view.top && box.top < view.bottom;
    };
    const standsAtClick = (id: string) => {
      const el = document.getElementById(id);
      if (!el) return false;
      const offset = el.getBoundingClientRect().top - container.getBoundingClientRect().top;
      return standsAtSection(container, offset, parseFloat(getComputedStyle(el).scrollMarginTop) || 0);
    };
    const recompute = () => {
      const atEnd = scrolledToEnd(container);
      const visible = key.split(' ').filter((id) => (atEnd ? onScreen(id) : shown.has(id)));
      setCurrent((c) => currentSection(visible, atEnd, c));
    };
    const observer = new IntersectionObserver(
      (entries) => {
        for (const e of entries) {
          if (e.isIntersecting) shown.add(e.target.id);
          else shown.delete(e.target.id);
        }
        if (clicked.current === null) recompute();
      },
      { root: container, rootMargin: '-10% 0px -55% 0px' },
    );
    for (const id of key.split(' ')) {
      const el = document.getElementById(id);
      if (el) observer.observe(el);
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onScroll = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        // The held mark stays while the view stands where the click put it.
        // A scroll that cut the click's short, or a page that moved under
        // it (its sections came late), leaves the mark to what is in view.
        const held = clicked.current;
        clicked.current = null;
        if (held === null || !standsAtClick(held)) recompute();
      }, SETTLE_MS);
    };
    container.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      observer.disconnect();
      clearTimeout(timer);
      container.removeEventListener('scroll', onScroll);
    };
  }, [key]);

  const go = (id: string) => {
    setCurrent(id);
    clicked.current = id;
    document.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  };

  return (
    <nav ref={root} className="settings-index" aria-label={translate('Spis ustawień')}>
      {props.groups.map((group) => (
        <div key={group.title}>
          <p className="settings-index-group">{group.title}</p>
          <ul>
            {group.sections.map((s) => (
              <li key={s.id}>
                <a
                  href={`#${s.id}`}
                  aria-current={s.id === current ? 'location' : undefined}
                  onClick={(e) => {
                    e.preventDefault();
                    go(s.id);
                  }}
                >
                  {s.title}
                </a>
              </li>
            ))}
          </ul>
        </div>
      ))}
    </nav>
  );
}
