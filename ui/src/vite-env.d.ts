/// <reference types="vite/client" />

// Filled in at build time from the program's sources (vite.config.ts).
declare const __HELVO_CLOUD_URL__: string;
// The SHA-256 of the exported report's script as a content policy names it: 'sha256-<Base64>' (vite.config.ts).
declare const __EXPORT_SCRIPT_HASH__: string;
