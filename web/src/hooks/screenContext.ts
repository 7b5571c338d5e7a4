// A screen's state of one concern, given once by the screen to the pieces
// below it: each piece reads what it needs instead of a bag handed down
// through its parents, and a piece used outside its screen fails at once.
import { createContext, useContext, type Provider } from 'react';

export function screenContext<T>(what: string): [Provider<T | null>, () => T] {
  const Context = createContext<T | null>(null);
  const useValue = () => {
    const value = useContext(Context);
    if (value === null) throw new Error(`${what} is read outside its screen`);
    return value;
  };
  return [Context.Provider, useValue];
}
