// The shell's window commands; only the theme is granted to the page.
import type { Theme } from '../generated/records';
import { invokeCommand } from '../host';

export function setWindowTheme(value: Theme | null): Promise<unknown> {
  return invokeCommand('plugin:window|set_theme', { label: 'main', value });
}
