import { ScreenPlaceholder } from '../../components/ScreenPlaceholder';
import type { ServiceTabProps } from './props';

export function EqslCard(_props: ServiceTabProps) {
  return <ScreenPlaceholder />;
}
