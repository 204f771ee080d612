// The menu sections that have a page of their own.

export const SECTION_IDS = ['section:services', 'section:workflows', 'section:dev'] as const;
