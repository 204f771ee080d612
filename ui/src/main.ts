import { startPage, type HostBridge } from './page';
import './style.css';

declare global {
  interface Window {
    __HELVO__?: HostBridge;
  }
}

const root = document.getElementById('root');
if (root) void startPage(root, window.__HELVO__, 'check_app_translocation');
