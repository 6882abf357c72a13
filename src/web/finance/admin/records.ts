// Records of the administration screen and the request bodies it sends.

export interface User {
  id: string | number;
  username: string;
  full_name: string;
  email: string | null;
  phone: string | null;
  is_active: number | boolean;
  roles: string[];
  created_at: string;
}

export interface WorkflowStep {
  id: string | number;
  step_order: number;
  step_name: string;
  required_role: string;
}

export interface Workflow {
  id: string | number;
  name: string;
  product_type: string;
  steps?: WorkflowStep[] | null;
}

export interface WorkflowStepDraft {
  stepName: string;
  requiredRole: string;
}

/** The texts and choices behind the add, edit and password dialogs. */
export interface UserForm {
  username: string;
  password: string;
  passwordConfirm: string;
  fullName: string;
  email: string;
  phone: string;
  /** The role the dialog's choice shows: the user's first. */
  role: string;
  /** The user's further roles, which the choice does not show; an update keeps them. */
  otherRoles: string[];
  isActive: boolean;
}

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

export function createUserBody(form: UserForm) {
  return {
    username: form.username,
    password: form.password,
    fullName: form.fullName,
    email: orNull(form.email),
    phone: orNull(form.phone),
    roleNames: [form.role],
  };
}

export function updateUserBody(form: UserForm) {
  return {
    fullName: form.fullName,
    email: orNull(form.email),
    phone: orNull(form.phone),
    is_active: form.isActive,
    // The chosen role replaces the one shown; the roles not shown stay.
    roleNames: [form.role, ...form.otherRoles.filter((role) => role !== form.role)],
  };
}

export function passwordBody(form: UserForm) {
  return { newPassword: form.password };
}

export const DEFAULT_STEPS: readonly WorkflowStepDraft[] = [
  { stepName: 'مرحلة التصميم والتأكيد', requiredRole: 'DESIGNER' },
  { stepName: 'مرحلة التنفيذ والتصنيع', requiredRole: 'WORKER' },
  { stepName: 'مرحلة الفحص والجودة', requiredRole: 'MANAGER' },
  { stepName: 'جاهز للتسليم', requiredRole: 'CASHIER' },
];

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
export function workflowBody(name: string, drafts: readonly WorkflowStepDraft[]) {
  return {
    name,
    steps: drafts
      .filter((draft) => draft.stepName.trim() !== '')
      .map((draft) => ({ stepName: draft.stepName, requiredRole: draft.requiredRole })),
  };
}
