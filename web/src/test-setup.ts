// The machine running the tests is shared with builds: the queries that
// wait for a screen to settle get more than the library's one second.
import { configure } from '@testing-library/react';

configure({ asyncUtilTimeout: 15_000 });
