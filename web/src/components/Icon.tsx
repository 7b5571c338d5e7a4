// Line icons of the navigation and the chips, drawn on a 24-unit grid.
const PATHS: Record<string, string> = {
  praca: 'M4 18h16M6 18V9l6-4 6 4v9M10 18v-5h4v5',
  dziennik: 'M6 4h11a1 1 0 0 1 1 1v15H7a1 1 0 0 1-1-1zM9 8h6M9 12h6',
  programs: 'M12 3l2.5 5 5.5.8-4 3.9.9 5.5-4.9-2.6-4.9 2.6.9-5.5-4-3.9 5.5-.8z',
  spoty: 'M12 12m-2 0a2 2 0 1 0 4 0a2 2 0 1 0-4 0M7 7a7 7 0 0 0 0 10M17 7a7 7 0 0 1 0 10',
  devices: 'M4 6h12v9H4zM2 18h16M19 9h3v9h-3z',
  conflicts: 'M12 4v9M12 17v.5M4 20h16L12 4z',
  settings: 'M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6zM12 3v3M12 18v3M3 12h3M18 12h3M5.6 5.6l2.1 2.1M16.3 16.3l2.1 2.1M5.6 18.4l2.1-2.1M16.3 7.7l2.1-2.1',
  trash: 'M5 7h14M9 7V4h6v3M7 7l1 13h8l1-13',
  export: 'M12 4v11M8 11l4 4 4-4M5 20h14',
  book: 'M6 4h11a1 1 0 0 1 1 1v15H7a1 1 0 0 1-1-1zM9 8h6',
  chevron: 'M8 10l4 4 4-4',
  sync: 'M4 12a8 8 0 0 1 14-5M20 12a8 8 0 0 1-14 5M18 3v4h-4M6 21v-4h4',
  heart: 'M12 20s-7-4.4-7-10a4 4 0 0 1 7-2.6A4 4 0 0 1 19 10c0 5.6-7 10-7 10z',
  check: 'M5 12l4 4 10-10',
  plus: 'M12 5v14M5 12h14',
  minus: 'M5 12h14',
  fit: 'M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5M9 12h6',
  world: 'M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18M3 12h18M12 3c-3 3-3 15 0 18M12 3c3 3 3 15 0 18',
  station: 'M12 10v10M8 20h8M12 10l-4-6M12 10l4-6M9 7h6',
};

export function Icon(props: { name: string; className?: string; size?: number }) {
  const size = props.size ?? 18;
  return (
    <svg className={props.className ?? 'icon'} width={size} height={size} viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      <path d={PATHS[props.name] ?? ''} fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

// Some labels open with "＋" (U+FF0B), which neither the bundled fonts nor
// the fonts the window falls back to can draw: the sign is drawn as an
// icon, the rest of the label stays text.
export function PlusLabel(props: { text: string }) {
  const sign = /^＋\s*/.exec(props.text);
  if (!sign) return <>{props.text}</>;
  // One inline box, so a grid or flex parent keeps the sign beside the text.
  return (
    <span>
      <Icon name="plus" className="icon inline" />
      {props.text.slice(sign[0].length)}
    </span>
  );
}
