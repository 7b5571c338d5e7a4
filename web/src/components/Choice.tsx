// One button of a group of choices; the current choice is pressed.
export function Choice<T extends string>(props: { label: string; value: T; current: T; onChoose: (v: T) => void }) {
  return (
    <button
      type="button"
      className={props.value === props.current ? 'primary' : undefined}
      aria-pressed={props.value === props.current}
      onClick={() => props.onChoose(props.value)}
    >
      {props.label}
    </button>
  );
}
