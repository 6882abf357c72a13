import { describe, expect, it } from 'vitest';
import type { SignedInUser } from '../auth';
import { displayName, isListedTab, listedEntries, roleLabel, screenTitle, userInitial } from './navigation';

const ALL = ['dashboard', 'customers', 'orders', 'production', 'inventory', 'finances', 'reports', 'admin'];
const user = (roles: unknown, extra: Partial<SignedInUser> = {}) => ({ username: 'u', roles, ...extra }) as SignedInUser;

describe('navigation filter and role label', () => {
  it.each([
    [['CASHIER'], ['dashboard', 'customers', 'orders'], 'كاشير'],
    [['WORKER'], ['dashboard', 'production'], 'عامل إنتاج'],
    [['DESIGNER'], ['dashboard', 'production'], 'مصمم'],
    [['ACCOUNTANT'], ['dashboard', 'customers', 'inventory', 'finances', 'reports'], 'محاسب'],
    [['MANAGER'], ALL, 'مدير'],
    [['ACCOUNTANT', 'ADMIN'], ALL, 'مدير النظام'],
    [['admin'], ALL, 'مدير النظام'],
    [['WORKSHOP_MANAGER', 'worker'], [], 'عامل إنتاج'],
    [['WORKSHOP_MANAGER'], [], 'مستخدم'],
    [[], [], 'مستخدم'],
    [undefined, [], 'مستخدم'],
    ['ADMIN', [], 'مستخدم'],
  ])('roles %j list %j with the label %s', (roles, ids, label) => {
    const record = user(roles);
    expect(listedEntries(record).map((entry) => entry.id)).toEqual(ids);
    expect(roleLabel(record)).toBe(label);
  });

  it('lists nothing without a user record, and titles the screen "لوحة التحكم"', () => {
    expect(listedEntries(null)).toEqual([]);
    expect(screenTitle(null, 'dashboard')).toBe('لوحة التحكم');
    expect(isListedTab(null, 'dashboard')).toBe(false);
  });

  it('refuses tab ids the user does not see, and unknown ids', () => {
    const worker = user(['WORKER']);
    expect(isListedTab(worker, 'production')).toBe(true);
    expect(isListedTab(worker, 'orders')).toBe(false);
    expect(isListedTab(user(['ADMIN']), 'settings')).toBe(false);
    expect(screenTitle(worker, 'production')).toBe('ورشة الإنتاج');
  });

  it('names the user by full_name, else username, with its initial in upper case', () => {
    expect(displayName(user(['CASHIER'], { full_name: '', username: 'ahmad' }))).toBe('ahmad');
    expect(userInitial(user(['CASHIER'], { full_name: '', username: 'ahmad' }))).toBe('A');
    expect(userInitial(user(['CASHIER'], { full_name: 'سارة علي' }))).toBe('س');
    expect(userInitial(user(['CASHIER'], { username: '' }))).toBe('م');
  });
});
