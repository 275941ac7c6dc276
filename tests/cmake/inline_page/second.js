const marker = '<!--#include file="first.js" -->';
