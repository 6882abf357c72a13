// The administration dialogs' working copies: the user form and the workflow editor's
// step drafts, and the request bodies built from them.
import { DEFAULT_STEPS } from './labels';
import type {
  PasswordChangeRequest,
  User,
  UserCreateRequest,
  UserForm,
  UserUpdateRequest,
  Workflow,
  WorkflowStepDraft,
  WorkflowWriteRequest,
} from './types';

export const EMPTY_USER_FORM: UserForm = {
  username: '',
  password: '',
  passwordConfirm: '',
  fullName: '',
  email: '',
  phone: '',
  role: 'CASHIER',
  otherRoles: [],
  isActive: true,
};

export function isActiveUser(user: Pick<User, 'is_active'>): boolean {
  return user.is_active === true || user.is_active === 1;
}

/** The form as the edit dialog opens it for one user. */
export function editFormFor(user: User): UserForm {
  return {
    ...EMPTY_USER_FORM,
    fullName: user.full_name ?? '',
    email: user.email ?? '',
    phone: user.phone ?? '',
    isActive: isActiveUser(user),
    role: user.roles?.[0] ?? 'WORKER',
    otherRoles: user.roles?.slice(1) ?? [],
  };
}

const orNull = (text: string): string | null => (text === '' ? null : text);

export function createUserBody(form: UserForm): UserCreateRequest {
  return {
    username: form.username,
    password: form.password,
    fullName: form.fullName,
    email: orNull(form.email),
    phone: orNull(form.phone),
    roleNames: [form.role],
  };
}

export function updateUserBody(form: UserForm): UserUpdateRequest {
  return {
    fullName: form.fullName,
    email: orNull(form.email),
    phone: orNull(form.phone),
    is_active: form.isActive,
    // The chosen role replaces the one shown; the roles not shown stay.
    roleNames: [form.role, ...form.otherRoles.filter((role) => role !== form.role)],
  };
}

export function passwordBody(form: UserForm): PasswordChangeRequest {
  return { newPassword: form.password };
}

/** The editor's working copy of a workflow's steps, built afresh on each opening. */
export function draftsFor(workflow: Workflow): WorkflowStepDraft[] {
  const steps = workflow.steps ?? [];
  if (steps.length === 0) return DEFAULT_STEPS.map((step) => ({ ...step }));
  return steps.map((step) => ({ stepName: step.step_name, requiredRole: step.required_role }));
}

export function withNewStep(drafts: readonly WorkflowStepDraft[]): WorkflowStepDraft[] {
  return [...drafts, { stepName: '', requiredRole: 'WORKER' }];
}

export function withoutStep(drafts: readonly WorkflowStepDraft[], index: number): WorkflowStepDraft[] {
  return drafts.filter((_, i) => i !== index);
}

/** Blank drafts are left out; the others go as typed, their order being the step order. */
export function workflowBody(name: string, drafts: readonly WorkflowStepDraft[]): WorkflowWriteRequest {
  return {
    name,
    steps: drafts
      .filter((draft) => draft.stepName.trim() !== '')
      .map((draft) => ({ stepName: draft.stepName, requiredRole: draft.requiredRole })),
  };
}
