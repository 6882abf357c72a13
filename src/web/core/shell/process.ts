// Process client: ends or restarts the desktop shell.
import { invoke } from './bridge';

export async function exit(code = 0): Promise<void> {
  await invoke('process_exit', { code });
}

export async function relaunch(): Promise<void> {
  await invoke('process_restart');
}
