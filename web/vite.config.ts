import prefresh from '@prefresh/vite';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig, loadEnv } from 'vite';

// The development server that the development build's window loads its pages from (tools/dev.sh).
// That build admits exactly this origin, so the port is fixed. Its pages get the app's content
// policy, with 'self' for the scripts (Vite serves them one by one) and the hot-reload socket;
// LV_CONNECT_SOURCES adds the places the built app's pages may connect to. Prefresh (development
// server only) swaps an edited component in place, keeping the page's state and typed text.
const devOrigin = 'localhost:5173';

function devPolicy(connectSources: string): string {
  return [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob: https:",
    "font-src 'self' data:",
    `connect-src 'self' ws://${devOrigin} ${connectSources}`.trim(),
    "object-src 'none'",
    "frame-src 'none'",
    "base-uri 'self'",
    "form-action 'none'",
  ].join('; ');
}

export default defineConfig(async ({ mode }) => ({
  plugins: [tailwindcss(), await prefresh()],
  esbuild: { jsx: 'automatic' as const, jsxImportSource: 'preact' },
  build: { outDir: '../dist', emptyOutDir: true, target: 'es2020' },
  server: {
    host: '127.0.0.1',
    port: 5173,
    strictPort: true,
    headers: { 'Content-Security-Policy': devPolicy((loadEnv(mode, '.', 'LV_').LV_CONNECT_SOURCES ?? '').trim()) },
  },
}));
