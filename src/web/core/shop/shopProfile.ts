// The shop's profile as the service keeps it: what every receipt prints at its
// head and foot, and the text of the "order ready" message. Read through the
// response cache (a receipt printed offline still carries it); written by the
// administration screen only.
import { apiClient, directRequest } from '../api';

export const SHOP_PROFILE_PATH = '/api/v1/settings/shop';

export interface ShopProfile {
  name: string;
  address: string;
  phones: string;
  taxNumber: string;
  commercialRegister: string;
  receiptFooter: string;
  /** A PNG or JPEG picture as a data URL; empty for none. */
  logoDataUrl: string;
  /** The "order ready" message, with {name}, {orderNumber} and {remaining} filled in when sent. */
  whatsappTemplate: string;
}

/** The name receipts printed before the shop had a profile (and still print when it cannot be read). */
export const DEFAULT_SHOP_NAME = 'مطبعة وورشة QIMO';

export const EMPTY_SHOP_PROFILE: ShopProfile = {
  name: DEFAULT_SHOP_NAME,
  address: '',
  phones: '',
  taxNumber: '',
  commercialRegister: '',
  receiptFooter: '',
  logoDataUrl: '',
  whatsappTemplate: '',
};

const FIELDS = Object.keys(EMPTY_SHOP_PROFILE) as (keyof ShopProfile)[];

/** The profile from an answer: every field a text, unknown fields dropped, a blank name the default one. */
export function shopProfileOf(data: unknown): ShopProfile {
  const source = data !== null && typeof data === 'object' ? (data as Record<string, unknown>) : {};
  const profile = { ...EMPTY_SHOP_PROFILE };
  for (const field of FIELDS) {
    const value = source[field];
    if (typeof value === 'string') profile[field] = value;
  }
  if (!profile.name.trim()) profile.name = DEFAULT_SHOP_NAME;
  return profile;
}

/** The profile, from the service or its last cached answer; throws like any cached read when neither is there. */
export async function readShopProfile(token: string): Promise<ShopProfile> {
  const read = await apiClient.get<ShopProfile | null>(SHOP_PROFILE_PATH, token);
  return shopProfileOf(read.data);
}

let shared: { token: string; profile: Promise<ShopProfile> } | null = null;

/**
 * The profile read once for the many places that show it at the same time
 * (every ready order's message); a failed read is tried again next time, a
 * saved profile is read anew.
 */
export function sharedShopProfile(token: string): Promise<ShopProfile> {
  if (shared?.token === token) return shared.profile;
  const entry = {
    token,
    profile: readShopProfile(token).catch(() => {
      if (shared === entry) shared = null;
      return EMPTY_SHOP_PROFILE;
    }),
  };
  shared = entry;
  return entry.profile;
}

/** Saves the whole profile under the submission's key. */
export async function saveShopProfile(token: string, profile: ShopProfile, idempotencyKey: string) {
  const answer = await directRequest<ShopProfile | null>(SHOP_PROFILE_PATH, {
    token,
    method: 'PUT',
    body: { ...profile, idempotencyKey },
  });
  if (answer.kind === 'ok') {
    shared = null;
    await apiClient.invalidateCache(SHOP_PROFILE_PATH);
  }
  return answer;
}
