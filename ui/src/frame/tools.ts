// The built-in tools, the rule that hides some of them from a user, and the menu sections built from the rest.

export type ToolKind = 'snapshot' | 'monitoring';

export interface Tool {
  id: string;
  name: string;
  icon: string;
  kind: ToolKind;
  group?: 'service' | 'workflow';
  keepMounted: boolean;
  surface: 'page';
  category: string;
  description: string;
}

export const toolRegistry: readonly Tool[] = [
  {
    id: 'automations',
    name: 'Vizitler',
    icon: 'clipboard',
    kind: 'snapshot',
    keepMounted: true,
    surface: 'page',
    category: 'klinik',
    description:
      "Servis hastalarının vizit raporlarını HBYS'den toplar; lab, vital ve notlarla tek raporda birleştirir.",
  },
  {
    id: 'consultation-alarm',
    name: 'Konsültasyon Bildirimi',
    icon: 'bell',
    kind: 'monitoring',
    group: 'workflow',
    keepMounted: true,
    surface: 'page',
    category: 'klinik',
    description: 'Birime düşen konsültasyonları arka planda izler, bekleme sürelerine göre sesli alarm üretir.',
  },
  {
    id: 'marketplace',
    name: 'Özel İş Akışları',
    icon: 'box',
    kind: 'snapshot',
    keepMounted: true,
    surface: 'page',
    category: 'ozel',
    description: 'Size özel hazırlanıp gönderilen iş akışları burada toplanır; kurup çalıştırırsınız.',
  },
];

// The built-in automations that make up the "automations" tool.
export const AUTOMATION_MEMBERS = ['hematoloji-vizit', 'yogun-bakim-vizit'];

function hiddenBy(id: string, hidden: readonly string[]): boolean {
  return hidden.some((h) => id === h || id.startsWith(`${h}-`));
}

export function toolVisible(toolId: string, hiddenBuiltinIds: readonly string[]): boolean {
  if (hiddenBy(toolId, hiddenBuiltinIds)) return false;
  if (toolId === 'automations' && AUTOMATION_MEMBERS.every((m) => hiddenBy(m, hiddenBuiltinIds))) return false;
  return true;
}

export interface MenuSection {
  id: string;
  title: string;
  collapsible: boolean;
  verb: string | null;
  description: string;
  tools: Tool[];
}

const SECTIONS = [
  {
    id: 'section:services',
    title: 'Hizmetler',
    collapsible: false,
    verb: 'Aç/Kapat',
    description: 'Sizin için hazırlanıp sunulan hizmetler — talep oluşturursunuz, hazırlanıp size iletilir.',
  },
  {
    id: 'section:workflows',
    title: 'İş Akışları',
    collapsible: true,
    verb: 'Çalıştır',
    description: 'Uygulama içinde kendiniz kullandığınız araçlar — çalıştırır veya açıp kapatır, çıktısını alırsınız.',
  },
  {
    id: 'section:dev',
    title: 'Geliştirici',
    collapsible: true,
    verb: null,
    description: 'Geliştirici araçları — yalnız geliştirme modunda görünür.',
  },
] as const;

function sectionOf(tool: Tool): string {
  if (tool.id === 'dev-lab') return 'section:dev';
  const group = tool.group ?? (tool.kind === 'monitoring' ? 'service' : 'workflow');
  return group === 'service' ? 'section:services' : 'section:workflows';
}

// The menu's sections in their fixed order; empty sections are left out.
export function menuSections(tools: readonly Tool[]): MenuSection[] {
  return SECTIONS.map((s) => ({ ...s, tools: tools.filter((t) => sectionOf(t) === s.id) })).filter(
    (s) => s.tools.length > 0,
  );
}

export function sectionById(id: string): Omit<MenuSection, 'tools'> | undefined {
  return SECTIONS.find((s) => s.id === id);
}
