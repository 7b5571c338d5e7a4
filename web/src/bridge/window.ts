// The shell's window commands; only the theme is granted to the page.
import { invokeCommand } from '../host';

export function setWindowTheme(value: 'light' | 'dark' | null): Promise<unknown> {
  return invokeCommand('plugin:window|set_theme', { label: 'main', value });
}
