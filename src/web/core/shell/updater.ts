// Updater client: the shell's check, download and install operations.
import { Channel, Resource, invoke } from './bridge';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: undefined };

export interface CheckOptions {
  headers?: Record<string, string>;
  timeout?: number;
  proxy?: string;
  target?: string;
  allowDowngrades?: boolean;
}

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: Record<string, unknown>;
}

/** An update offered by the update server, held by the shell until closed or installed. */
export class Update extends Resource {
  readonly available = true;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | undefined;
  readonly body: string | undefined;
  readonly rawJson: Record<string, unknown>;

  constructor(metadata: UpdateMetadata) {
    super(metadata.rid);
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date ?? undefined;
    this.body = metadata.body ?? undefined;
    this.rawJson = metadata.rawJson;
  }

  async download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await withProgress('updater_download', this.rid, onEvent);
  }

  async install(): Promise<void> {
    await invoke('updater_install', { rid: this.rid });
  }

  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await withProgress('updater_download_and_install', this.rid, onEvent);
  }
}

async function withProgress(command: string, rid: number, onEvent?: (event: DownloadEvent) => void): Promise<void> {
  const channel = new Channel<DownloadEvent>((event) => onEvent?.(event));
  try {
    await invoke(command, { rid, onEvent: channel.id });
  } finally {
    channel.close();
  }
}

/** Asks the update server for a newer version; null when there is none. */
export async function check(options?: CheckOptions): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>('updater_check', options ? { ...options } : {});
  return metadata ? new Update(metadata) : null;
}
