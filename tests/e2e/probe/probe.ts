// Test-only entry: exposes the client core to end-to-end tests that drive it
// from page.evaluate. Never part of the shipped client.
import { apiClient, apiUrl, directRequest } from '../../../src/web/core/api';
import { localStore } from '../../../src/web/core/store';
import { syncEngine } from '../../../src/web/core/sync';

declare global {
  interface Window {
    qimoProbe: {
      apiClient: typeof apiClient;
      apiUrl: typeof apiUrl;
      directRequest: typeof directRequest;
      localStore: typeof localStore;
      syncEngine: typeof syncEngine;
    };
  }
}

window.qimoProbe = { apiClient, apiUrl, directRequest, localStore, syncEngine };
