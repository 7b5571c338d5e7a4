// This program's version, shown in the about dialog and compared with the
// release notes.
export const appVersion = '0.48.1';
export const buildLabel = '';
