import { ScreenPlaceholder } from '../../components/ScreenPlaceholder';
import type { ServiceTabProps } from './props';

export function LotwCard(_props: ServiceTabProps) {
  return <ScreenPlaceholder />;
}
