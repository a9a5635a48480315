HTTP/1.0 200 OK
Content-Type: text/html
Content-Length: 342

<html><body><form method="post" action="/goform/formSetPort"><table>
<tr><td><input type="text" name="f_AV_Control" size="8" value="5000"></td></tr>
<tr><td><input type="text" name="f_AV_Stream" size="8" value="5001"></td></tr>
<tr><td><input type="text" name="f_IP_VIEWER" size="8" value="5100"></td></tr>
</table></form></body></html>
