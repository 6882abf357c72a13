import { describe, expect, it } from 'vitest';
import {
  createUserBody,
  draftsFor,
  editFormFor,
  EMPTY_USER_FORM,
  passwordBody,
  updateUserBody,
  withNewStep,
  withoutStep,
  workflowBody,
} from './forms';
import { DEFAULT_STEPS, roleOptions, USER_DIALOG_ROLES, usersListRoleLabel } from './labels';
import type { User } from './types';

const user = (fields: Partial<User>): User => ({
  id: 7,
  username: 'mona',
  full_name: 'منى علي',
  email: null,
  phone: null,
  is_active: 1,
  roles: ['CASHIER'],
  created_at: '2026-01-01T10:00:00Z',
  ...fields,
});

describe('user bodies', () => {
  it('creates with empty e-mail and phone as null and the one chosen role', () => {
    const body = createUserBody({
      ...EMPTY_USER_FORM,
      username: 'u1',
      password: 'p',
      passwordConfirm: 'p',
      fullName: 'ف',
      role: 'ACCOUNTANT',
    });
    expect(Object.keys(body)).toEqual(['username', 'password', 'fullName', 'email', 'phone', 'roleNames']);
    expect(body).toMatchObject({ email: null, phone: null, roleNames: ['ACCOUNTANT'] });
  });

  it.each([
    [1, true],
    [true, true],
    [0, false],
    [false, false],
  ] as const)('an account stored with is_active %s is updated with the boolean %s', (stored, sent) => {
    const form = editFormFor(user({ is_active: stored, roles: ['MANAGER', 'ADMIN'], email: 'm@x.eg' }));
    expect(form.isActive).toBe(sent);
    const body = updateUserBody(form);
    expect(Object.keys(body)).toEqual(['fullName', 'email', 'phone', 'is_active', 'roleNames']);
    expect(body).toEqual({ fullName: 'منى علي', email: 'm@x.eg', phone: null, is_active: sent, roleNames: ['MANAGER', 'ADMIN'] });
  });

  it.each([
    ['only the phone changed', 'CASHIER', ['CASHIER', 'ACCOUNTANT']],
    ['the shown role replaced', 'MANAGER', ['MANAGER', 'ACCOUNTANT']],
    ['the hidden role chosen', 'ACCOUNTANT', ['ACCOUNTANT']],
  ])('keeps the roles the choice does not show for a user with two roles: %s', (_case, chosen, roleNames) => {
    const form = editFormFor(user({ roles: ['CASHIER', 'ACCOUNTANT'] }));
    expect(form.role).toBe('CASHIER');
    const body = updateUserBody({ ...form, phone: '0100', role: chosen });
    expect(body).toMatchObject({ phone: '0100', roleNames });
  });

  it('opens an account without roles as WORKER and sends the new password alone', () => {
    expect(editFormFor(user({ roles: [] })).role).toBe('WORKER');
    expect(passwordBody({ ...EMPTY_USER_FORM, password: 'n3w', passwordConfirm: 'n3w' })).toEqual({ newPassword: 'n3w' });
  });

  it('labels the first role in the list, "موظف" without one, and keeps an unknown stored role selectable', () => {
    expect(usersListRoleLabel(['ACCOUNTANT', 'ADMIN'])).toBe('محاسب');
    expect(usersListRoleLabel([])).toBe('موظف');
    expect(usersListRoleLabel(['AUDITOR'])).toBe('AUDITOR');
    expect(roleOptions(USER_DIALOG_ROLES, 'AUDITOR').at(-1)).toEqual(['AUDITOR', 'AUDITOR']);
    expect(roleOptions(USER_DIALOG_ROLES, 'ADMIN')).toBe(USER_DIALOG_ROLES);
  });
});

describe('workflow editor step list', () => {
  it('proposes the four default steps for a workflow without steps and sends them unchanged', () => {
    const drafts = draftsFor({ id: 'w1', name: 'بانر', product_type: 'BANNER' });
    expect(drafts).toEqual(DEFAULT_STEPS);
    expect(workflowBody('بانر', drafts)).toEqual({ name: 'بانر', steps: DEFAULT_STEPS });
  });

  it('copies existing steps in the order sent', () => {
    const drafts = draftsFor({
      id: 'w2',
      name: 'مج',
      product_type: 'MUG',
      steps: [
        { id: 's9', step_order: 1, step_name: 'طباعة', required_role: 'WORKER' },
        { id: 's8', step_order: 2, step_name: 'تغليف', required_role: 'CASHIER' },
      ],
    });
    expect(drafts).toEqual([
      { stepName: 'طباعة', requiredRole: 'WORKER' },
      { stepName: 'تغليف', requiredRole: 'CASHIER' },
    ]);
  });

  it('adds at the end, removes anywhere and leaves blank names out of what is sent, untrimmed otherwise', () => {
    let drafts = withNewStep(DEFAULT_STEPS);
    expect(drafts.at(-1)).toEqual({ stepName: '', requiredRole: 'WORKER' });
    drafts = withoutStep(drafts, 1);
    expect(drafts.map((d) => d.stepName)).toEqual(['مرحلة التصميم والتأكيد', 'مرحلة الفحص والجودة', 'جاهز للتسليم', '']);
    drafts = drafts.map((d, i) => (i === 0 ? { ...d, stepName: '   ' } : i === 3 ? { ...d, stepName: ' تغليف ' } : d));
    expect(workflowBody('مسار', drafts).steps).toEqual([
      { stepName: 'مرحلة الفحص والجودة', requiredRole: 'MANAGER' },
      { stepName: 'جاهز للتسليم', requiredRole: 'CASHIER' },
      { stepName: ' تغليف ', requiredRole: 'WORKER' },
    ]);
  });
});
