// Records of the administration screen and the bodies its writes send. Workflows are
// production records: their one definition sits with the production screen.

export type { Workflow, WorkflowStep } from '../../sales/production/types';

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

/** One step as the workflow editor holds it while the user works on it. */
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

/** Body of POST /api/v1/users. */
export interface UserCreateRequest {
  username: string;
  password: string;
  fullName: string;
  email: string | null;
  phone: string | null;
  roleNames: string[];
}

/** Body of PATCH /api/v1/users/{id}. */
export interface UserUpdateRequest {
  fullName: string;
  email: string | null;
  phone: string | null;
  is_active: boolean;
  roleNames: string[];
}

/** Body of PATCH /api/v1/users/{id}/password. */
export interface PasswordChangeRequest {
  newPassword: string;
}

/** Body of PATCH /api/v1/workflows/{id}: the steps in their order. */
export interface WorkflowWriteRequest {
  name: string;
  steps: WorkflowStepDraft[];
}
