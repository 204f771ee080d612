// The alarm sound player: one `Audio` element at a time, played once, repeated on a timer ("periodic"), or not at
// all ("silent"). `createAlarmPlayer` holds the rules (tested on fake timers); `useAlarmSound` gives a component
// one player that stops when the component goes away. A sound the web view refused to start (no output device, a
// policy) is kept as `failed` until a later start succeeds or the player stops, so the page can say so.

import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { pageLog } from '../core/pageLog';
import { findSound } from './sounds';

export type PlayMode = 'once' | 'periodic' | 'silent';

export interface PlayRequest {
  soundId: string;
  volume: number;
  playMode: PlayMode | string;
  periodicIntervalSec?: number;
  periodicCount?: number;
}

export interface AlarmPlayer {
  play(request: PlayRequest): void;
  stop(): void;
  isPlaying(): boolean;
  // The last start of a sound was refused (until a start succeeds or the player stops).
  failed(): boolean;
  subscribe(listener: () => void): () => void;
}

export type AudioFactory = (url: string) => HTMLAudioElement;

export function createAlarmPlayer(makeAudio: AudioFactory = (url) => new Audio(url)): AlarmPlayer {
  let audio: HTMLAudioElement | null = null;
  let timer: ReturnType<typeof setInterval> | null = null;
  let plays = 0;
  let playing = false;
  let failed = false;
  const listeners = new Set<() => void>();
  const changed = () => {
    for (const l of [...listeners]) l();
  };

  const setPlaying = (value: boolean) => {
    if (playing === value) return;
    playing = value;
    changed();
  };
  const setFailed = (value: boolean) => {
    if (failed === value) return;
    failed = value;
    changed();
  };

  const stop = () => {
    if (audio) {
      audio.pause();
      audio.currentTime = 0;
      audio = null;
    }
    if (timer) clearInterval(timer);
    timer = null;
    plays = 0;
    setPlaying(false);
    setFailed(false);
  };

  // The first play of a request writes one page-log line once the sound has really started, so that the log of a
  // night shows whether an alarm rang (repeats write nothing).
  const playOnce = (url: string, volume: number, soundId?: string) => {
    audio?.pause();
    const a = makeAudio(url);
    audio = a;
    a.volume = volume;
    plays++;
    setPlaying(true);
    a.onended = () => {
      if (audio === a && !timer) setPlaying(false);
    };
    let started: Promise<void> | undefined;
    try {
      started = a.play();
    } catch (err) {
      started = Promise.reject(err);
    }
    void started?.then(
      () => {
        if (audio === a) setFailed(false);
        if (soundId) pageLog.info('alarm', `alarm sesi başladı: ${soundId}`);
      },
      () => undefined,
    );
    void started?.catch((err: unknown) => {
      console.warn('[useAlarmSound] playback failed:', err);
      if (audio === a) {
        setPlaying(false);
        setFailed(true);
      }
    });
  };

  return {
    play(request) {
      stop();
      if (request.playMode === 'silent') return;
      const sound = findSound(request.soundId);
      if (!sound) {
        console.warn(`[useAlarmSound] sound not found: ${request.soundId}`);
        return;
      }
      const volume = Math.min(1, Math.max(0, (Number(request.volume) || 0) / 100));
      const interval = Math.max(0.5, request.periodicIntervalSec ?? 3);
      const count = Math.max(0, request.periodicCount ?? 0);
      playOnce(sound.url, volume, sound.id);
      if (request.playMode === 'periodic') {
        timer = setInterval(() => {
          if (count > 0 && plays >= count) {
            if (timer) clearInterval(timer);
            timer = null;
            return;
          }
          playOnce(sound.url, volume);
        }, interval * 1000);
      }
    },
    stop,
    isPlaying: () => playing,
    failed: () => failed,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function useAlarmSound(): {
  play: (r: PlayRequest) => void;
  stop: () => void;
  isPlaying: boolean;
  failed: boolean;
} {
  const player = useMemo(() => createAlarmPlayer(), []);
  const isPlaying = useSyncExternalStore(player.subscribe, player.isPlaying, player.isPlaying);
  const failed = useSyncExternalStore(player.subscribe, player.failed, player.failed);
  useEffect(() => () => player.stop(), [player]);
  return { play: player.play, stop: player.stop, isPlaying, failed };
}
