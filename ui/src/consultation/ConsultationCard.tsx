// One consultation as a card (in the list and, without its button, in the alarm overlay) and its detail dialog. A
// request that waits shows its wait; one accepted or cancelled shows that in its place.

import { memo, type KeyboardEvent } from 'react';
import { ModalDialog } from '../frame/ModalDialog';
import { clockText, statusText, triageClass, waitText, waitTone, type Consultation } from './model';

interface CardProps {
  item: Consultation;
  onOpen?: (item: Consultation) => void;
  onToggleRead?: (item: Consultation) => void;
}

export const ConsultationCard = memo(function ConsultationCard({ item, onOpen, onToggleRead }: CardProps) {
  const open = () => onOpen?.(item);
  const onKey = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      open();
    }
  };
  const urgent = item.priority === 'urgent';
  const status = statusText(item.status);
  return (
    <div
      className={`consult-card triage-${triageClass(item.triage)}${item.notificationRead ? ' is-read' : ''}`}
      role={onOpen ? 'button' : undefined}
      tabIndex={onOpen ? 0 : undefined}
      aria-label={onOpen ? `${item.department} · ${item.patientRef}` : undefined}
      onClick={onOpen ? open : undefined}
      onKeyDown={onOpen ? onKey : undefined}
    >
      <div className="consult-main">
        <div className="consult-head">
          <span className="consult-dept">{item.department}</span>
          <span
            className={`triage-dot triage-${triageClass(item.triage)}`}
            title={item.triage || '—'}
            aria-hidden="true"
          />
          {urgent && <span className="urgent-chip">ACİL</span>}
        </div>
        <div className="consult-meta">
          {item.requestingBranch} · {item.patientRef} · {item.patientAge} yaş
        </div>
        {item.istemSebebi && <div className="consult-reason">{item.istemSebebi}</div>}
      </div>
      <div className="consult-side">
        {status === null ? (
          <>
            <span className={`consult-wait tone-${waitTone(item.ageMinutes)}`}>{item.ageMinutes}</span>
            <span className="consult-wait-label">dk bekledi</span>
          </>
        ) : (
          <span className={`status-chip status-${item.status}`}>{status}</span>
        )}
        <span className="consult-time">{clockText(item.receivedAt)}</span>
        {onToggleRead && (
          <button
            type="button"
            className="btn btn-quiet btn-small"
            onClick={(e) => {
              e.stopPropagation();
              onToggleRead(item);
            }}
          >
            {item.notificationRead ? 'Okunmadı' : 'Okundu'}
          </button>
        )}
      </div>
    </div>
  );
});

export function ConsultationDetail({
  item,
  onClose,
  onToggleRead,
}: {
  item: Consultation | null;
  onClose: () => void;
  onToggleRead: (item: Consultation) => void;
}) {
  if (!item) return null;
  const urgent = item.priority === 'urgent';
  const triage = triageClass(item.triage);
  const status = statusText(item.status);
  return (
    <ModalDialog
      open
      onClose={onClose}
      ariaLabel={`${item.department} konsültasyonu`}
      size="md"
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>
            Kapat
          </button>
          <button
            type="button"
            className="btn btn-primary"
            onClick={() => {
              onToggleRead(item);
              onClose();
            }}
          >
            {item.notificationRead ? 'Okunmadı işaretle' : 'Okundu işaretle'}
          </button>
        </>
      }
    >
      <div className={`consult-detail${urgent ? ' is-urgent' : ''}`}>
        <h2 className="modal-title">
          {item.department} {urgent && <span className="urgent-chip">ACİL</span>}
        </h2>
        <p className="muted">
          {item.requestingBranch ? `${item.requestingBranch} → ${item.department}` : item.department}
        </p>
        <dl className="detail-rows">
          <dt>Hasta</dt>
          <dd>
            {item.patientRef} · {item.patientAge} yaş
          </dd>
          <dt>Triaj</dt>
          <dd>
            <span className={`triage-badge triage-${triage}`}>{item.triage || '—'}</span>
          </dd>
          <dt>İsteyen birim</dt>
          <dd>{item.requestingDept || '—'}</dd>
          {status !== null && (
            <>
              <dt>Durum</dt>
              <dd>{status}</dd>
            </>
          )}
          <dt>Giriş zamanı</dt>
          <dd>
            {clockText(item.receivedAt)}
            {status === null && (
              <>
                {' · '}
                <span className={`tone-${waitTone(item.ageMinutes)}`}>{waitText(item.ageMinutes)} bekledi</span>
              </>
            )}
          </dd>
          {item.istemSebebi && (
            <>
              <dt>İstem sebebi</dt>
              <dd>{item.istemSebebi}</dd>
            </>
          )}
        </dl>
        {item.notificationRead && <p className="muted">Bu kayıt okundu işaretlenmiş.</p>}
      </div>
    </ModalDialog>
  );
}
