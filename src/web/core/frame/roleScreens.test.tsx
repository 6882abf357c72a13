// What each role meets on the screens: the sidebar, the dashboard's shortcuts,
// a job card on the board and an order's row. The expected buttons come from
// the same two tables the service's role tests read (the sections and the
// abilities), so a screen that offers a role more than the service allows, or
// less than it should, fails here.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeService, ok } from '../../test/fakeService';
import { apiClient } from '../api';
import { ABILITY_ROLES, AUTH_TOKEN_KEY, AUTH_USER_KEY } from '../auth';
import { DASHBOARD_TEXT, RECENT_TEXT, STOCK_TEXT } from '../dashboard/labels';
import { COUNTER_TEXT, ORDERS_TEXT } from '../../sales/orders/labels';
import { TEXT as BOARD_TEXT } from '../../sales/production/labels';
import { App } from './App';
import sectionRoles from './sectionRoles.json';

vi.mock('../dashboard/charts', () => ({ SalesTrendChart: () => null, ProductionStagesChart: () => null }));

const ROLES = ['WORKER', 'DESIGNER', 'MANAGER', 'ADMIN', 'CASHIER', 'ACCOUNTANT'] as const;
type Role = (typeof ROLES)[number];

const SECTIONS = sectionRoles as Record<string, string[]>;
const sees = (role: Role, section: string) => SECTIONS[section]?.includes(role) ?? false;
const may = (role: Role, ability: keyof typeof ABILITY_ROLES) => ABILITY_ROLES[ability].includes(role);

// One live order with money still owed, in production, with one job whose second step is in progress.
function serveShop() {
  fakeService({
    'GET /api/v1/reports/dashboard-summary': ok({ activeOrdersCount: 1 }),
    'GET /api/v1/orders': ok({
      items: [
        {
          id: 'o1',
          order_number: 'ORD-2026-12-0001',
          customer_name: 'مطبعة النور',
          customer_phone: '0100',
          total_amount_piastres: 30000,
          paid_amount_piastres: 10000,
          remaining_amount_piastres: 20000,
          status: 'IN_PRODUCTION',
          payment_status: 'PARTIALLY_PAID',
          created_at: '2026-12-01T09:00:00.000Z',
        },
      ],
    }),
    'GET /api/v1/orders/o1': ok({ items: [{ id: 'i1', item_description: 'بانر واجهة المحل', product_type: 'BANNER' }] }),
    'GET /api/v1/production/jobs/i1': ok({
      id: 'j1',
      status: 'IN_PROGRESS',
      current_step_id: 's2',
      steps: [
        { id: 'e1', step_definition_id: 's1', step_order: 1, step_name: 'Printing', status: 'COMPLETED' },
        { id: 'e2', step_definition_id: 's2', step_order: 2, step_name: 'Packing', status: 'PENDING' },
      ],
    }),
    'GET /api/v1/customers': ok({ items: [] }),
    'GET /api/v1/products': ok([]),
  });
}

function signIn(role: Role) {
  localStorage.setItem(AUTH_TOKEN_KEY, `token-${role}`);
  localStorage.setItem(AUTH_USER_KEY, JSON.stringify({ username: role.toLowerCase(), roles: [role] }));
}

const button = (name: string, scope: HTMLElement = document.body) => within(scope).queryByRole('button', { name });

function openSection(id: string) {
  const entry = screen.getByRole('navigation', { name: 'القائمة الرئيسية' }).querySelector<HTMLButtonElement>(`button[data-tab="${id}"]`);
  fireEvent.click(entry!);
}

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  for (const path of ['/api/v1/orders', '/api/v1/customers', '/api/v1/products', '/api/v1/reports/dashboard-summary']) {
    await apiClient.invalidateCache(path);
  }
  serveShop();
});
afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe.each(ROLES)('signed in as %s', (role) => {
  it('the sidebar and the dashboard offer only the sections the role may open', async () => {
    signIn(role);
    render(<App />);
    await screen.findByTestId('greeting');
    const sidebar = screen.getByRole('navigation', { name: 'القائمة الرئيسية' });
    const listed = Array.from(sidebar.querySelectorAll<HTMLButtonElement>('button')).map((entry) => entry.dataset.tab);
    expect(listed).toEqual(Object.keys(SECTIONS).filter((section) => sees(role, section)));

    const shortcuts: Array<[string, string]> = [
      [DASHBOARD_TEXT.newOrder, 'orders'],
      [DASHBOARD_TEXT.newCustomer, 'customers'],
      [DASHBOARD_TEXT.addMaterial, 'inventory'],
      [DASHBOARD_TEXT.recordExpense, 'finances'],
      [RECENT_TEXT.showAll, 'orders'],
      [STOCK_TEXT.store, 'inventory'],
    ];
    const offered = shortcuts.filter(([name]) => screen.queryByRole('button', { name: new RegExp(name) }) !== null);
    expect(offered).toEqual(shortcuts.filter(([, section]) => sees(role, section)));
  });

  it.runIf(sees(role, 'production'))('a card on the board offers the step in progress, and cancelling only to those who may', async () => {
    signIn(role);
    render(<App />);
    await screen.findByTestId('greeting');
    openSection('production');
    const card = await screen.findByTestId('job-card');
    expect(button(BOARD_TEXT.finishStep, card)).not.toBeNull();
    expect(button(BOARD_TEXT.cancel, card) !== null).toBe(may(role, 'cancelJob'));
  });

  it.runIf(sees(role, 'orders'))("an order's row offers the counter's actions, and deleting only to those who may", async () => {
    signIn(role);
    render(<App />);
    await screen.findByTestId('greeting');
    openSection('orders');
    const row = (await screen.findByText('ORD-2026-12-0001')).closest('tr')!;
    for (const name of [ORDERS_TEXT.cancelAction, COUNTER_TEXT.collect, COUNTER_TEXT.receipt]) {
      expect(button(name, row), name).not.toBeNull();
    }
    expect(button(ORDERS_TEXT.deleteAction, row) !== null).toBe(may(role, 'deleteOrder'));
  });
});
