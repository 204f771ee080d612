// What an observation run of the desktop agent recorded and left on this computer, for the user to look over before
// sending anything.

import { useState } from 'react';
import { errorText, invokeCommand } from '../core/invokeCommand';
import { ModalDialog } from '../frame/ModalDialog';
import { observationFilePath, type ObservationOutput } from './rules';

const num = (v: unknown) => (typeof v === 'number' ? v : 0);

export function ObservationDialog({
  open,
  observation: o,
  title,
  onClose,
}: {
  open: boolean;
  observation: ObservationOutput;
  title: string;
  onClose: () => void;
}) {
  const [error, setError] = useState<string | null>(null);
  const openPath = async (path: string) => {
    try {
      await invokeCommand('artifact_open_path', { path });
    } catch (err) {
      setError(`Açılamadı: ${errorText(err)}`);
    }
  };
  const files = [...new Set(o.findings.map((f) => f.file).filter((f): f is string => typeof f === 'string'))];
  const u = o.unreadable;
  return (
    <ModalDialog
      open={open}
      onClose={onClose}
      title="Gözlem çıktısı"
      size="lg"
      footer={
        <>
          <span className="muted footer-note">
            Dosyalar bilgisayarınızda kaldı. Göndermek isterseniz klasörü kendiniz gönderin.
          </span>
          <button type="button" className="btn" onClick={() => void openPath(o.sendDir)}>
            Klasörü aç
          </button>
          <button type="button" className="btn btn-primary" onClick={onClose}>
            Kapat
          </button>
        </>
      }
    >
      <div className="observation-body">
        <p className="muted">{title}</p>
        {o.findings.length > 0 ? (
          <div className="key-warning">
            <p>
              Hasta verisine benzeyen {o.findings.length} alan bulundu ({files.join(', ')}).
            </p>
            <p>
              Göndermeden önce özet dosyasındaki "Hasta verisi taraması" bölümüne bakın. Gönderip göndermemek sizin
              kararınız.
            </p>
          </div>
        ) : (
          <p>Gönderilecek dosyalarda hasta verisine benzeyen bir şey bulunmadı.</p>
        )}

        <h3>Kaydedilenler</h3>
        <p>
          {o.screens.length} ekran, {num(o.transitions)} geçiş, {o.interruptions.length} kesinti, {num(o.marks)} etiket
          ({num(o.events)} olay)
        </p>
        {o.mapWritten === false && o.mapProblem && <p className="form-error">Harita yazılmadı: {o.mapProblem}.</p>}
        <ul className="plain-list">
          {o.screens.slice(0, 12).map((s, i) => (
            <li key={i}>
              {String(s.id)}: {s.mdiChild ? `${s.window} / ${s.mdiChild}` : s.window} · {num(s.visits)} ziyaret
            </li>
          ))}
          {o.screens.length > 12 && <li className="muted">ve {o.screens.length - 12} ekran daha</li>}
        </ul>
        {o.interruptions.length > 0 && (
          <ul className="plain-list">
            {o.interruptions.slice(0, 8).map((x, i) => {
              const buttons =
                Array.isArray(x.buttons) && x.buttons.length > 0 ? x.buttons.map(String).join(', ') : 'butonsuz';
              return (
                <li key={i}>
                  {x.className} ({x.kind}) · {buttons} · {num(x.count)} kez
                </li>
              );
            })}
          </ul>
        )}

        <h3>Okunamayanlar</h3>
        <ul className="plain-list">
          <li>Elemanı okunamayan tıklama: {num(u.clicks)}</li>
          <li>Ekran değişikliğine bağlanamayan tıklama: {num(u.unboundClicks)}</li>
          <li>Düğüm sınırına takılan ekran: {num(u.truncatedSkeletons)}</li>
          <li>Parmak izi okunamayan ekran: {num(u.screenErrors)}</li>
          <li>Başka uygulamaya ait olduğu için kaydedilmeyen olay: {num(u.dropped)}</li>
          {u.targetGone && <li>Uygulama gözlem sırasında kapandı.</li>}
        </ul>

        <h3>Gönderilecek dosyalar</h3>
        <ul className="plain-list">
          {o.files.map((f) => (
            <li key={String(f)} className="file-row">
              <span>{String(f)}</span>
              <button type="button" className="link" onClick={() => void openPath(observationFilePath(o, String(f)))}>
                Aç
              </button>
            </li>
          ))}
        </ul>
        {o.zipPath && <p className="muted">Aynı dosyalar tek parça olarak da hazır: {o.zipPath}</p>}
        {error && <p className="form-error">{error}</p>}
      </div>
    </ModalDialog>
  );
}
