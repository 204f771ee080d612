/// <reference types="vite/client" />

// Filled in at build time from the program's sources (vite.config.ts).
declare const __HELVO_CLOUD_URL__: string;
