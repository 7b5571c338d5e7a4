// The rotator section's rules: which connection it uses, the limits and
// the parking position it accepts, and the configuration it applies.
import type { Launch, RotorView } from '../../generated/records';
import { isLocalHost } from './hamlib';

export const externalConnection = (rotor: RotorView) => {
  const p = rotor.preferences;
  if (p.connection === 'external') return true;
  if (p.connection) return false;
  return !isLocalHost(p.host) || rotor.daemon.state === 'external' || (!rotor.launch?.enabled && rotor.status.connected);
};

const whole = (text: string) => (/^-?\d+$/.test(text.trim()) ? Number(text.trim()) : null);

// Both empty, or both whole numbers from minimum to maximum within the
// rotator's range.
export function limitsValid(min: string, max: string): boolean {
  if (min.trim() === '' && max.trim() === '') return true;
  const a = whole(min);
  const b = whole(max);
  return a !== null && b !== null && a >= -360 && b <= 720 && a < b && b - a <= 720;
}

// Empty, or a whole number 0…360.
export function parkingValid(text: string): boolean {
  if (text.trim() === '') return true;
  const n = whole(text);
  return n !== null && n >= 0 && n <= 360;
}

export const portNumber = (text: string) => {
  if (!/^\d{1,5}$/.test(text)) return null;
  const n = Number(text);
  return n >= 1 && n <= 65535 ? n : null;
};

export interface RotorConfiguration {
  connection: 'local' | 'external';
  host: string;
  port: number;
  min_az: number | null;
  max_az: number | null;
  launch: Launch | null;
}
