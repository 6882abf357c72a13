import 'fake-indexeddb/auto';
import { configure } from '@testing-library/react';

// Waits wait for a state; their deadline is only a guard against a state that
// never comes, set far beyond what a busy, shared machine needs.
configure({ asyncUtilTimeout: 20_000 });
