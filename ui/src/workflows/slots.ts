// Where the request form plugs into the workflows tool's inbox, apart from the inbox's own code (which the main
// window loads only when the tool is first drawn).

export const workflowSlots: { openRequestForm: ((type?: 'is-akisi' | 'hizmet') => void) | null } = {
  openRequestForm: null,
};
