// The small always-on-top window beside the engine's browser: in the authorize flow the user logs in there and
// presses "Yetkilendir"; in the capture flow they browse while the engine records, then finish or give up.

import { useEffect, useReducer, useRef } from 'react';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { closeWindow, listen, type Unlisten } from '../host';
import type { View } from '../views/chooseView';
import {
  PHASE_TEXTS,
  companionStep,
  hostOf,
  initialCompanion,
  type CaptureStatusAnswer,
  type CompanionAction,
} from './companion';
import { engineMessage } from './engineMessage';

export const POLL_MS = 1000;

type PanelView = Extract<View, { kind: 'authPanel' }>;

function payloadFor(accountId: string, payload: unknown): { state: string; message?: string } | null {
  if (!payload || typeof payload !== 'object') return null;
  const p = payload as { accountId?: unknown; state?: unknown; message?: unknown };
  if (p.accountId !== accountId || typeof p.state !== 'string') return null;
  return { state: p.state, message: typeof p.message === 'string' ? p.message : undefined };
}

export function CompanionWindow({ view }: { view: PanelView }) {
  const capture = view.flow === 'capture';
  const [state, dispatch] = useReducer(companionStep, view.flow, initialCompanion);
  const finished = useRef(false);
  finished.current = state.finished;

  useEffect(() => {
    const unlisten: Unlisten[] = [];
    let alive = true;
    const event = capture ? 'sidecar:capture_status' : 'sidecar:session_status';
    void listen(event, (e) => {
      const p = payloadFor(view.accountId, e.payload);
      if (p) dispatch({ type: capture ? 'capture_status' : 'session_status', ...p } as CompanionAction);
    }).then((u) => (alive ? unlisten.push(u) : u()));

    let timer: ReturnType<typeof setInterval> | null = null;
    if (capture) {
      timer = setInterval(() => {
        if (finished.current) {
          if (timer) clearInterval(timer);
          return;
        }
        engineMessage<CaptureStatusAnswer | null>('capture.status', { accountId: view.accountId }).then(
          (answer) => dispatch({ type: 'poll', answer }),
          () => undefined,
        );
      }, POLL_MS);
    }
    return () => {
      alive = false;
      unlisten.forEach((u) => u());
      if (timer) clearInterval(timer);
    };
  }, [capture, view.accountId]);

  const authorize = async () => {
    dispatch({ type: 'authorize' });
    try {
      const ok = await invokeCommand<unknown>('auth_authorize', { accountId: view.accountId });
      dispatch({ type: 'authorized', ok: ok === true });
    } catch (err) {
      dispatch({ type: 'failed', message: errorText(err) });
    }
  };

  const finishCapture = async () => {
    dispatch({ type: 'finish' });
    try {
      const answer = await engineMessage<{ success?: boolean; error?: string | null } | null>('capture.stop', {
        accountId: view.accountId,
      });
      dispatch({ type: 'finished', success: answer?.success === true, error: answer?.error });
    } catch (err) {
      dispatch({ type: 'failed', message: errorText(err) });
    }
  };

  const cancel = async () => {
    if (capture) {
      await engineMessage('capture.stop', { accountId: view.accountId, discard: true }).catch(() => undefined);
      dispatch({ type: 'cancel' });
      await closeWindow().catch(() => undefined);
      return;
    }
    await engineMessage('session.attach.cancel', { accountId: view.accountId }).catch(() => undefined);
    dispatch({ type: 'cancel' });
  };

  const { phase, message } = state;
  const cancelDisabled = phase === 'connected' || phase === 'finishing';
  const host = hostOf(view.target);

  return (
    <main className="companion">
      <h1>{capture ? 'Guided gezinme' : 'Yetkilendirme'}</h1>
      <div className="companion-host" title={view.target}>
        {host}
      </div>
      <div className={`companion-state state-${phase}`} role="status">
        {PHASE_TEXTS[phase]}
      </div>
      {message && <p className="companion-message">{message}</p>}
      {capture ? (
        <p className="note">
          Gezinme kaydında sayfa içeriği okunmaz. Yalnız hangi ekran ve servisin kullanıldığı kaydedilir. Kayıt
          anonimleştirilir ve göndermeden önce ayrı bir pencerede size gösterilir. Orada inceleyip düzenleyebilir
          kişisel veri görürseniz silebilirsiniz. Onaylamadan gönderilmez.
        </p>
      ) : (
        <>
          <ol>
            <li>1. Açılan tarayıcıda giriş yapın</li>
            <li>2. Gerekirse doktorunuzu seçin</li>
            <li>3. Bu pencerede Yetkilendir tuşuna basın</li>
          </ol>
          <p className="note">
            Helvo şifrenizi görmez ve saklamaz. Yetkilendirince yalnız bu oturumun çerezleri bu cihazda tutulur. Sayfa
            içerikleri okunmaz.
          </p>
        </>
      )}
      <div className="companion-actions">
        {!capture && (phase === 'waiting' || phase === 'authorizing') && (
          <button
            type="button"
            className="btn btn-primary"
            disabled={phase === 'authorizing'}
            onClick={() => void authorize()}
          >
            Yetkilendir
          </button>
        )}
        {capture && phase === 'recording' && (
          <button type="button" className="btn btn-primary" onClick={() => void finishCapture()}>
            Gezinmeyi tamamla
          </button>
        )}
        <button type="button" className="btn" disabled={cancelDisabled} onClick={() => void cancel()}>
          {capture && phase === 'recording' ? 'Vazgeç' : 'İptal'}
        </button>
      </div>
    </main>
  );
}
