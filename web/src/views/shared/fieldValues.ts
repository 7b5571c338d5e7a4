// The extra fields of a contact or an entry, by ADIF name.

// An emptied field leaves the map.
export function withFieldValue(fields: Record<string, string>, name: string, value: string): Record<string, string> {
  const next = { ...fields };
  if (value === '') delete next[name];
  else next[name] = value;
  return next;
}
