// Records of the customer register and the request body it sends.

/** A customer as the service lists it; any field but `id` may be missing in older records. */
export interface Customer {
  id: string;
  name?: string;
  phone?: string;
  address?: string;
  createdAt?: string;
  /** What the customer owes on orders not cancelled (a service without it leaves it out). */
  balanceOwedPiastres?: number;
}

/** The add dialog's typed values; also the body of the create request. */
export interface CustomerForm {
  name: string;
  phone: string;
  address: string;
}

export const EMPTY_CUSTOMER_FORM: CustomerForm = { name: '', phone: '', address: '' };

/** A registration as sent: the dialog's values, or the order form's name and phone under a submission key. */
export interface CustomerCreateRequest {
  name: string;
  phone: string;
  address?: string;
  idempotencyKey?: string;
}
