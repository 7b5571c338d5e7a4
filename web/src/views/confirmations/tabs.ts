// Which tabs the confirmations dialog offers, which one it opens at, and
// its title.
import { translate } from '../../i18n';
import { readStorage, writeStorage } from '../../storage';
import { QRZ_NAME } from '../shared/services';
import type { ConfirmationsTab, ServiceTab } from './props';

export const TAB_KEY = 'korvale.confirmationsTab';

const SERVICE_TABS: readonly string[] = ['lotw', 'eqsl', 'qrz'];
export const isServiceTab = (tab: string): tab is ServiceTab => SERVICE_TABS.includes(tab);

export function tabLabel(tab: ConfirmationsTab): string {
  switch (tab) {
    case 'manual':
      return translate('Ręcznie');
    case 'lotw':
      return 'LoTW';
    case 'eqsl':
      return 'eQSL';
    case 'qrz':
      return QRZ_NAME;
    case 'file':
      return translate('Plik QSL');
  }
}

// In display order. A listener's log holds reports of stations heard, which
// only a card or eQSL confirms.
export function offeredTabs(scoped: boolean, listener: boolean): ConfirmationsTab[] {
  const tabs: ConfirmationsTab[] = [];
  if (scoped) tabs.push('manual');
  if (!listener) tabs.push('lotw');
  tabs.push('eqsl');
  if (!listener) tabs.push('qrz', 'file');
  return tabs;
}

export function storedTab(): ServiceTab {
  const value = readStorage('local', TAB_KEY);
  return value !== null && isServiceTab(value) ? value : 'lotw';
}

export function storeTab(tab: ConfirmationsTab): void {
  if (isServiceTab(tab)) writeStorage('local', TAB_KEY, tab);
}

export function firstTab(scoped: boolean, listener: boolean, start: ServiceTab | undefined, stored: ServiceTab): ConfirmationsTab {
  if (listener) return scoped ? 'manual' : 'eqsl';
  if (start) return start;
  return scoped ? 'manual' : stored;
}

export function dialogTitle(withRows: boolean, scoped: boolean): string {
  return withRows || scoped ? translate('Potwierdź łączności') : translate('Potwierdzenia');
}

// A service key as the reviews list names it; anything else opens as usual.
export const serviceTab = (service: string): ServiceTab | undefined => (isServiceTab(service) ? service : undefined);
