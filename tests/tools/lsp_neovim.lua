-- Neovim's own LSP client on dctl lsp: opens FILE, waits for its diagnostics
-- and writes them to OUT as "line:column: severity: message".
local words = { 'error', 'warning', 'note', 'hint' }
local out = assert(io.open(os.getenv('OUT'), 'w'))
local client = vim.lsp.start_client({
  name = 'dctl',
  cmd = { os.getenv('DCTL'), 'lsp' },
  root_dir = os.getenv('ROOT'),
})
if not client then
  out:write('no client\n')
  out:close()
  vim.cmd('cquit 1')
end
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('FILE')))
local buf = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(buf, client)
local got = vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
if not got then out:write('no diagnostics\n') end
for _, d in ipairs(vim.diagnostic.get(buf)) do
  out:write(string.format('%d:%d: %s: %s\n', d.lnum + 1, d.col + 1, words[d.severity], d.message))
end
out:close()
vim.lsp.stop_client(client)
vim.cmd('qall!')
