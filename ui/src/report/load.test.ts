// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { installMockHost, type MockHost } from '../host/mock';
import { loadRun, patientCount, prefetchRun, takeRun } from './load';
import fixture from './testdata/visit-run.json';

let host: MockHost;

beforeEach(() => {
  host = installMockHost('report-vizit');
  host.answer('run_read_meta', () => fixture.run.meta);
  host.answer('run_read_patient_ids', () => fixture.run.patientIds);
  host.answer('index_read', () => fixture.index);
  host.answer(
    'patient_read_visit',
    ({ id }: { id: keyof typeof fixture.patients }) => fixture.patients[id]?.visit ?? null,
  );
  host.answer(
    'patient_read_meta',
    ({ id }: { id: keyof typeof fixture.patients }) => fixture.patients[id]?.meta ?? null,
  );
  host.answer('patient_list_visits', () => []);
});

const reads = (runId: string) => host.callsOf('run_read_meta').filter((a) => a.runId === runId).length;

describe('a run read ahead of the viewer', () => {
  it('is taken over by the first load of that run only; another run and a later load read anew', async () => {
    prefetchRun('r1');
    expect(reads('r1')).toBe(1);
    const first = await takeRun('r1');
    expect(first.patients.map((p) => p.name)).toEqual(['Ayten Kaya', 'Bora Şen', 'Cemal Öztürk']);
    expect(reads('r1')).toBe(1);
    await takeRun('r1');
    expect(reads('r1')).toBe(2);
    prefetchRun('r1');
    await takeRun('r2');
    expect([reads('r1'), reads('r2')]).toEqual([3, 1]);
  });

  it('hands a failed read to the load that takes it over', async () => {
    host.fail('run_read_meta', 'Veri klasörü okunamadı');
    prefetchRun('r1');
    await expect(takeRun('r1')).rejects.toBe('Veri klasörü okunamadı');
  });
});

describe('patients without a visit', () => {
  it('are left out when the run has no visit of theirs, and kept apart as unreadable when it has one or cannot tell', async () => {
    const answers: Record<string, () => unknown> = {
      'p-gone': () => [{ run_id: 'başka-koşu' }],
    };
    host.answer('patient_list_visits', ({ id }: { id: string }) => answers[id]());
    expect((await loadRun('r1')).unreadable).toEqual([]);
    answers['p-gone'] = () => [{ run_id: 'r1' }];
    expect((await loadRun('r1')).unreadable).toEqual([{ id: 'p-gone', name: 'Gelmeyen Hasta', meta: null }]);
    answers['p-gone'] = () => {
      throw 'Klasör okunamadı';
    };
    const run = await loadRun('r1');
    expect([run.unreadable?.map((p) => p.id), patientCount(run)]).toEqual([['p-gone'], 4]);
  });
});
