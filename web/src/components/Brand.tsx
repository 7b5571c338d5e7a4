// The product's symbol and its mark with the product word and maker line.
import { useId } from 'react';

import { translate } from '../i18n';

export function BrandSymbol(props: { size?: number }) {
  const gradient = useId();
  const size = props.size ?? 40;
  return (
    <svg className="brand-symbol" width={size} height={size} viewBox="0 0 40 40" aria-hidden="true" focusable="false">
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#b4e6d4" />
          <stop offset="0.55" stopColor="#79c9b9" />
          <stop offset="1" stopColor="#4ea796" />
        </linearGradient>
      </defs>
      <g fill={`url(#${gradient})`}>
        <path d="M6 4h7v32H6z" />
        <path d="M15 20 29 4h8L23 20z" />
        <path d="M15 20h8l14 16h-8z" />
      </g>
    </svg>
  );
}

export function BrandMark(props: { lying?: boolean }) {
  const maker = translate('dziennik krótkofalarski');
  return (
    <div className={props.lying ? 'brand-mark lying' : 'brand-mark'} role="img" aria-label={`korvale ${maker}`}>
      <BrandSymbol size={props.lying ? 48 : 36} />
      <span className="brand-words" aria-hidden="true">
        <span className="brand-word">korvale</span>
        <span className="brand-maker">{maker}</span>
      </span>
    </div>
  );
}
