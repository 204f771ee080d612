// Folder and file marks drawn in the text colour, so they show on every system font and in every theme.

export function FolderMark() {
  return (
    <svg className="run-icon" viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
      <path
        d="M1.5 3.5h4.5l1.5 1.5h7v8h-13z"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.3"
        strokeLinejoin="round"
      />
    </svg>
  );
}

export function FileMark() {
  return (
    <svg className="run-icon" viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
      <path
        d="M3.5 1.5h6l3 3v10h-9z M9.5 1.5v3h3"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.3"
        strokeLinejoin="round"
      />
    </svg>
  );
}
