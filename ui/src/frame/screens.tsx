// The screens the frame shows by id. Screens register themselves in `screenRegistry`; an id without a registered
// screen shows a quiet page that says the screen is not available in this version.

import type { ComponentType } from 'react';
import { accountStore } from '../account/accountStore';
import { useStore } from '../core/store';
import { Icon } from './icons';
import { navigate, screenTitle } from './navigation';
import { menuSections, sectionById, toolRegistry, toolVisible } from './tools';

export const screenRegistry: Record<string, ComponentType> = {};

// Screens whose id carries a parameter after a prefix ("item:<id>"), by prefix.
export const paramScreens: Record<string, ComponentType<{ param: string }>> = {};

// Stand-in screens are made once per id, so that a re-render never remounts a screen.
const standIns = new Map<string, ComponentType>();

export function screenFor(id: string): ComponentType {
  if (Object.hasOwn(screenRegistry, id)) return screenRegistry[id];
  let made = standIns.get(id);
  const colon = id.indexOf(':');
  const prefix = colon > 0 ? id.slice(0, colon) : '';
  const Param = !made && Object.hasOwn(paramScreens, prefix) ? paramScreens[prefix] : undefined;
  if (Param) {
    const param = id.slice(colon + 1);
    made = () => <Param param={param} />;
    standIns.set(id, made);
  }
  if (!made) {
    const tool = toolRegistry.find((t) => t.id === id);
    made = id.startsWith('section:')
      ? () => <SectionPage id={id} />
      : tool
        ? () => <NotYet title={tool.name} text={tool.description} />
        : () => <NotYet title={screenTitle(id)} />;
    standIns.set(id, made);
  }
  return made;
}

function NotYet({ title, text }: { title: string; text?: string }) {
  return (
    <section className="card quiet-card">
      <h2>{title}</h2>
      {text && <p>{text}</p>}
      <p className="muted">Bu ekran bu sürümde henüz kullanıma açılmadı.</p>
    </section>
  );
}

function ToolCards({ ids }: { ids: string[] }) {
  return (
    <div className="tool-cards">
      {toolRegistry
        .filter((t) => ids.includes(t.id))
        .map((t) => (
          <button type="button" key={t.id} className="tool-card" onClick={() => navigate(t.id)}>
            <span className="tool-card-head">
              <Icon name={t.icon} size={22} />
              <strong>{t.name}</strong>
            </span>
            <span className="tool-card-text">{t.description}</span>
          </button>
        ))}
    </div>
  );
}

function SectionPage({ id }: { id: string }) {
  const hidden = useStore(accountStore, (s) => s.hiddenBuiltinIds);
  const section = sectionById(id);
  if (!section) return <p className="muted">Bölüm bulunamadı.</p>;
  const tools =
    menuSections(toolRegistry.filter((t) => toolVisible(t.id, hidden))).find((s) => s.id === id)?.tools ?? [];
  return (
    <div className="section-page">
      <p className="lead">{section?.description}</p>
      <ToolCards ids={tools.map((t) => t.id)} />
    </div>
  );
}
