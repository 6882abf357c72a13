// The administration screen's calls: its reads and writes go straight to the service.
import { directRequest } from '../../core/api';
import type { PasswordChangeRequest, User, UserCreateRequest, UserUpdateRequest, Workflow, WorkflowWriteRequest } from './types';

export { failureMessage, SubmissionKey, usableReads, type DirectResult } from '../../core/api';
export { readShopProfile, saveShopProfile, EMPTY_SHOP_PROFILE, type ShopProfile } from '../../core/shop/shopProfile';

const USERS_PATH = '/api/v1/users';
const WORKFLOWS_PATH = '/api/v1/workflows';

function userPath(userId: User['id']): string {
  return `${USERS_PATH}/${encodeURIComponent(String(userId))}`;
}

export function loadUsers(token: string) {
  return directRequest<{ items?: User[] } | null>(USERS_PATH, { token });
}

export function loadWorkflows(token: string) {
  return directRequest<Workflow[] | null>(WORKFLOWS_PATH, { token });
}

export function createUser(token: string, body: UserCreateRequest) {
  return directRequest(USERS_PATH, { token, method: 'POST', body });
}

export function updateUser(token: string, userId: User['id'], body: UserUpdateRequest) {
  return directRequest(userPath(userId), { token, method: 'PATCH', body });
}

export function changePassword(token: string, userId: User['id'], body: PasswordChangeRequest) {
  return directRequest(`${userPath(userId)}/password`, { token, method: 'PATCH', body });
}

export function saveWorkflow(token: string, workflowId: string, body: WorkflowWriteRequest) {
  return directRequest(`${WORKFLOWS_PATH}/${encodeURIComponent(workflowId)}`, { token, method: 'PATCH', body });
}
