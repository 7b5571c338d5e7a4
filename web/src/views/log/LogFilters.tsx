// The log's narrowing pills: the focus from another screen, today, the
// band, mode and profile facets, the confirmation state and new ones.
import { translate } from '../../i18n';
import type { Narrowing } from './listState';
import { DropMenu, FacetMenu } from './menus';
import { useContactList, useLogScreen } from './screenState';

export function LogFilters() {
  const screen = useLogScreen();
  const list = useContactList();
  const { state, dispatch } = list;
  const { today, day, reply, bands, modes, activities, confirmation, onlyNew } = state;
  const narrow = (patch: Partial<Narrowing>) => dispatch({ type: 'narrow', patch });
  return (
    <div className="log-filters">
      {screen.focus && (
        <span className="filter-pill active focus-pill">
          {screen.focus.label}{' '}
          <button
            type="button"
            className="quiet pill-clear"
            aria-label={translate('Wyczyść filtr: {0}', { 0: screen.focus.label })}
            onClick={() => {
              dispatch({ type: 'focus-cleared' });
              screen.onFocusClear?.();
            }}
          >
            ×
          </button>
        </span>
      )}
      <button
        type="button"
        className="filter-pill toggle"
        aria-pressed={today}
        title={translate('Tylko łączności z {0} UTC', { 0: day })}
        onClick={() => dispatch({ type: 'today' })}
      >
        {translate('Dziś')}
      </button>
      <FacetMenu
        label={translate('Pasmo')}
        clearLabel={translate('Wszystkie pasma')}
        facets={reply?.bands ?? []}
        chosen={bands}
        onChange={(bands) => narrow({ bands })}
      />
      <FacetMenu
        label={translate('Emisja')}
        clearLabel={translate('Wszystkie emisje')}
        facets={reply?.modes ?? []}
        chosen={modes}
        onChange={(modes) => narrow({ modes })}
      />
      <FacetMenu
        label={translate('Profil')}
        clearLabel={translate('Wszystkie profile')}
        facets={reply?.activities ?? []}
        chosen={activities}
        onChange={(activities) => narrow({ activities })}
      />
      <div className={`filter-pill${confirmation ? ' active' : ''}`}>
        <DropMenu
          label={translate('Potwierdzenie')}
          button={
            confirmation ? `QSL: ${(confirmation === 'confirmed' ? translate('Potwierdzone') : translate('Bez potwierdzenia')).toLowerCase()}` : 'QSL'
          }
          titled
          pressed={confirmation !== ''}
          role="group"
        >
          {(close) =>
            (
              [
                ['', translate('Wszystkie')],
                ['confirmed', translate('Potwierdzone')],
                ['unconfirmed', translate('Bez potwierdzenia')],
              ] as const
            ).map(([value, label]) => (
              <button
                type="button"
                key={value}
                aria-pressed={confirmation === value}
                onClick={() => {
                  narrow({ confirmation: value });
                  close();
                }}
              >
                {label}
              </button>
            ))
          }
        </DropMenu>
        {confirmation && (
          <button
            type="button"
            className="quiet pill-clear"
            aria-label={translate('Wyczyść filtr: {0}', { 0: translate('Potwierdzenie') })}
            onClick={() => narrow({ confirmation: '' })}
          >
            ×
          </button>
        )}
      </div>
      <button
        type="button"
        className="filter-pill toggle"
        aria-pressed={onlyNew}
        title={translate('Tylko new one')}
        aria-label={translate('Tylko new one')}
        onClick={() => narrow({ onlyNew: !onlyNew })}
      >
        ★
      </button>
    </div>
  );
}
