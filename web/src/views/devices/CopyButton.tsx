// A button that puts a text on the clipboard and then says so; a clipboard
// that refuses leaves it as it was.
import { useState } from 'react';

export function CopyButton(props: { text: string; label: string; done: string }) {
  const [copied, setCopied] = useState(false);
  return (
    <button
      type="button"
      onClick={() =>
        navigator.clipboard?.writeText(props.text).then(
          () => setCopied(true),
          () => {},
        )
      }
    >
      {copied ? props.done : props.label}
    </button>
  );
}
